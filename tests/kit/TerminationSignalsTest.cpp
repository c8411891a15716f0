// Signals become a readable byte; the earlier handlers come back afterwards.
#include <gtest/gtest.h>

#include <poll.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "kit/TerminationSignals.h"

namespace {

// A zero timeout makes poll a check, not a wait: true only when a byte is already waiting.
bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

// SIGHUP's handler is saved first so the end of the test can show the watcher restored it; only
// one watcher may exist at a time, hence the logic_error.
TEST(TerminationSignals, EachSignalBecomesAByteAndTheOldHandlersReturn) {
    struct sigaction before {};
    sigaction(SIGHUP, nullptr, &before);
    {
        kit::TerminationSignals watcher(kit::TerminationSignals::Second::Queued);
        EXPECT_THROW(kit::TerminationSignals{kit::TerminationSignals::Second::Queued}, std::logic_error);
        EXPECT_FALSE(Readable(watcher.fd()));
        EXPECT_FALSE(watcher.Drain());
        const struct {
            int number;
            const char* name;
        } rows[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGTERM, "SIGTERM"}};
        for (const auto& row : rows) {
            ASSERT_EQ(raise(row.number), 0);
            EXPECT_TRUE(Readable(watcher.fd()));
            // Drain consumes the waiting byte and reports which signal it was, so the descriptor
            // is no longer readable.
            const auto caught = watcher.Drain();
            EXPECT_EQ(caught.number, row.number);
            EXPECT_EQ(caught.name, row.name);
            EXPECT_FALSE(Readable(watcher.fd()));
        }
        // The first of several is the one reported.
        ASSERT_EQ(raise(SIGHUP), 0);
        ASSERT_EQ(raise(SIGINT), 0);
        // With two signals raised before a drain, the one raised first is reported.
        EXPECT_EQ(watcher.Drain().number, SIGHUP);
        // A reader that went away: the write fails with EPIPE, the program lives on.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        close(fds[0]);
        // The write fails with EPIPE instead of ending the process, so SIGPIPE is not at its
        // default while the watcher lives; after it goes, SIGPIPE is back to SIG_DFL.
        EXPECT_EQ(write(fds[1], "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
        close(fds[1]);
    }
    struct sigaction after {};
    sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    sigaction(SIGPIPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
}

// With EndsAtOnce, the first SIGTERM is caught but its handler goes back to the default, so a
// second one ends the process at once.
TEST(TerminationSignals, EndsAtOnceLeavesTheSecondSignalToItsDefault) {
    kit::TerminationSignals watcher(kit::TerminationSignals::Second::EndsAtOnce);
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(watcher.Drain());
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
