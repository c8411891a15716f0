// Signals become a readable byte; the earlier handlers come back afterwards.
#include <gtest/gtest.h>

#include <poll.h>

#include <csignal>
#include <stdexcept>

#include "kit/TerminationSignals.h"

namespace {

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

TEST(TerminationSignals, EachSignalBecomesAByteAndTheOldHandlersReturn) {
    struct sigaction before {};
    sigaction(SIGHUP, nullptr, &before);
    {
        kit::TerminationSignals watcher(kit::TerminationSignals::Second::Queued);
        EXPECT_THROW(kit::TerminationSignals{kit::TerminationSignals::Second::Queued}, std::logic_error);
        EXPECT_FALSE(Readable(watcher.fd()));
        EXPECT_FALSE(watcher.Drain());
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGTERM}) {
            ASSERT_EQ(raise(s), 0);
            EXPECT_TRUE(Readable(watcher.fd()));
            EXPECT_TRUE(watcher.Drain());
            EXPECT_FALSE(Readable(watcher.fd()));
        }
    }
    struct sigaction after {};
    sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(TerminationSignals, EndsAtOnceLeavesTheSecondSignalToItsDefault) {
    kit::TerminationSignals watcher(kit::TerminationSignals::Second::EndsAtOnce);
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(watcher.Drain());
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
