// Programs of one station on one ledger, killed (SIGKILL) while they take
// numbers: no number a program was handed is ever handed out again, by it,
// by the other, or by the program started after them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <set>

#include "LedgerFixture.h"

namespace {

using ledger_test::LedgerFolder;
using ledger_test::Numbers;

// A child program: takes one to three numbers at a time, tells each to the
// pipe once it has it, notes every other one used; until it is killed.
pid_t StartTaking(const std::string& folder, int out) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    ledger::Ledger ledger;
    if (ledger.Open(folder) || !ledger.Admit(Numbers("KILLED", {1}), false).Ok) _exit(1);
    for (int i = 0;; ++i) {
        std::string error;
        const auto values = ledger.Reserve("KILLED", i % 4, 1 + i % 3, error);
        if (values.empty()) _exit(2);
        for (const auto& value : values) {
            const uint32_t number = *value.Number;
            if (write(out, &number, sizeof number) != sizeof number) _exit(3);
        }
        if (i % 2) ledger.NoteUsed(values.front(), "", true);
    }
}

// Child processes: labelled e2e (tests/CMakeLists.txt).
class KilledPrograms : public LedgerFolder {};

TEST_F(KilledPrograms, NeverRepeatANumber) {
    std::mt19937 random(std::random_device{}());
    std::vector<uint32_t> handed;
    for (int round = 0; round < 3; ++round) {
        int pipes[2][2];
        pid_t children[2];
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(pipe(pipes[c]), 0);
            children[c] = StartTaking(dir.folder(), pipes[c][1]);
            ASSERT_GT(children[c], 0);
            close(pipes[c][1]);
        }
        // Each is killed after a number of values of its own.
        for (int c = 0; c < 2; ++c) {
            const int want = 5 + static_cast<int>(random() % 40);
            uint32_t number = 0;
            for (int got = 0; got < want && read(pipes[c][0], &number, sizeof number) == sizeof number; ++got)
                handed.push_back(number);
            kill(children[c], SIGKILL);
        }
        for (int c = 0; c < 2; ++c) {
            int status = 0;
            waitpid(children[c], &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status)) << "child " << c << " ended by itself: " << status;
            uint32_t number = 0;
            while (read(pipes[c][0], &number, sizeof number) == sizeof number) handed.push_back(number);
            close(pipes[c][0]);
        }
    }
    auto after = Open();
    ASSERT_TRUE(after->Admit(Numbers("KILLED", {1}), false).Ok);
    const auto more = Take(*after, "KILLED", 0, 100);
    handed.insert(handed.end(), more.begin(), more.end());
    const std::set<uint32_t> distinct(handed.begin(), handed.end());
    EXPECT_EQ(distinct.size(), handed.size());
    EXPECT_GE(handed.size(), 3u * 2 * 5 + 100);
}

}  // namespace
