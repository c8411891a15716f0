// Ending while channels work: the window's close asks first (No keeps
// everything running), a signal does not; each chip in flight is recorded
// as aborted and a firmware upgrade is waited for. A unit that goes away
// ends its channel at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormWithPorts.h"
#include "app/ProductionStats.h"
#include "protocol/OperationState.h"
#include "protocol/ResultText.h"

namespace {

using Answer = app::MainForm::CloseAnswer;
using testing_support::FormWithPorts;

// Starts from OnlineWithChip. Logged finds the text anywhere in any log line. Upgrading marks a
// channel busy in the firmware-upgrade state, as a running upgrade would.
struct Bench : FormWithPorts {
    Bench() { OnlineWithChip(); }
    bool Logged(const std::string& text) {
        for (const std::string& line : Log())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    void Upgrading(int n) {
        Channel(n).Op.ChannelBusy = true;
        Channel(n).Op.ChannelState = protocol::StateFirmwareUpgrade;
    }
};

TEST(EndingWhileBusy, TheWindowsCloseAsksAndASignalDoesNot) {
    const struct Row {
        const char* name;
        bool busy;           // an erase runs on every channel
        bool upgrade;        // channel 4 is being upgraded instead
        const char* signal;  // nullptr: the close button
        bool yes;
        Answer answer;
        bool asked;
        const char* reason;  // of the aborted records; nullptr: none
    } rows[] = {
        {"idle: closes without asking", false, false, nullptr, false, Answer::Close, false, nullptr},
        {"busy, No: stays, all runs on", true, false, nullptr, false, Answer::Stay, true, nullptr},
        {"busy, Yes: aborted and closed", true, false, nullptr, true, Answer::Close, true, "window closed"},
        {"busy, Yes, upgrade: waits for it", true, true, nullptr, true, Answer::WaitForUpgrades, true, "window closed"},
        {"signal: no question", true, false, "SIGTERM", false, Answer::Close, false, "SIGTERM"},
        {"signal, upgrade: waits for it", true, true, "SIGHUP", false, Answer::WaitForUpgrades, false, "SIGHUP"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bench b;
        // Channel 4 is offline during the erase, so only channels 1..3 start one. It is then put
        // back online and marked as upgrading, which is why three records are aborted, not four.
        if (row.upgrade) b.Channel(4).ChannelOnline = false;
        if (row.busy) {
            ASSERT_TRUE(b.form->SpdBtnEraseClick().AnyStarted());
        }
        if (row.upgrade) {
            b.Channel(4).ChannelOnline = true;
            b.Upgrading(4);
        }
        // The answer is queued in every row, and the asked column checks whether a question was
        // actually shown.
        b.ui.yesNoAnswers.push_back(row.yes);
        const Answer answer = row.signal ? b.form->EndOperations(row.signal) : b.form->FormCloseQuery();
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(b.ui.texts("yesno").size(), row.asked ? 1u : 0u);
        const auto records = b.Records();
        // Without a reason nothing is recorded, and the channels stay as busy as before: No leaves
        // every erase running.
        if (!row.reason) {
            EXPECT_TRUE(records.empty());
            EXPECT_EQ(b.form->AnyChannelBusy(), row.busy);
            continue;
        }
        const size_t aborted = row.upgrade ? 3u : 4u;
        ASSERT_EQ(records.size(), aborted);
        for (const app::ChipRecord& r : records) {
            EXPECT_EQ(r.ResultCode, protocol::kResultAborted);
            EXPECT_EQ(r.Message, std::string("aborted: ") + row.reason);
        }
        EXPECT_TRUE(b.Logged(std::string("Channel 1 : aborted: ") + row.reason));
        EXPECT_EQ(b.form->UpgradeRunning(), row.upgrade);
        // The upgrading channel is not aborted. It stays busy, and the answer tells the caller to
        // wait for it.
        if (row.upgrade) {
            EXPECT_TRUE(b.Logged("Channel 4 : waiting for the firmware upgrade to end"));
            EXPECT_TRUE(b.Channel(4).Op.ChannelBusy);
        }
    }
}

// Channels 3 and 4 are offline, so the erase starts on 1 and 2 only. Hanging up unit 1 must end
// just its channel, once, as a failed disconnect rather than a time-out. Channel 2 stays busy and
// one record is written.
TEST(EndingWhileBusy, AUnitThatGoesAwayEndsItsChannelAtOnce) {
    Bench b;
    b.Channel(3).ChannelOnline = false;
    b.Channel(4).ChannelOnline = false;
    std::vector<protocol::OperationEnd> ended;
    const kit::Connection listening = b.form->Signals.Ended.connect(
        [&ended](const protocol::Channel&, const protocol::OperationEnd& end) { ended.push_back(end); });
    ASSERT_EQ(b.form->SpdBtnEraseClick().Started.size(), 2u);

    b.Port(1).Hangup();
    ASSERT_EQ(ended.size(), 1u);  // at once, no time-out ten seconds later
    EXPECT_EQ(ended[0].Code, protocol::kResultDisconnected);
    EXPECT_TRUE(ended[0].Failed);
    EXPECT_FALSE(ended[0].TimedOut);
    EXPECT_EQ(ended[0].Message, "unit disconnected");
    EXPECT_FALSE(b.Channel(1).Op.ChannelBusy);
    EXPECT_FALSE(b.Channel(1).ChannelOnline);
    EXPECT_TRUE(b.Channel(2).Op.ChannelBusy);
    EXPECT_TRUE(b.Logged("Channel 1 : unit disconnected"));
    const auto records = b.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Channel, 1);
    EXPECT_FALSE(records[0].Good);
    EXPECT_EQ(records[0].Message, "unit disconnected");

    // An idle unit that goes away ends nothing.
    b.Port(3).Hangup();
    EXPECT_EQ(ended.size(), 1u);
}

}  // namespace
