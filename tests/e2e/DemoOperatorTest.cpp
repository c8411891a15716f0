// The demo line: after "下载" the demo operator feeds the demo units chips,
// which they program by themselves; the report handler logs and counts each.
// The same on the units' pseudo-terminals and on the in-process units that
// the Windows demo uses.
#include <gtest/gtest.h>

#include <algorithm>

#include "ChipAndImage.h"
#include "FormOnUnits.h"
#include "demo/DemoOperator.h"
#include "demo/DemoUnits.h"

namespace {

using namespace testing_support;

struct DemoLine {
    demo::DemoTransport transport;
    TempDir program;
    ScriptedUi ui;
    kit::EventQueue events;
    FixedClock clock;
    demo::DemoUnits units{program.folder(), transport};
    demo::DemoOperator op{units};
    app::MainForm form{app::MainFormEnv{ui, events, clock, program.folder(), units.Ports(events)}};
    kit::Connection reports;

    explicit DemoLine(demo::DemoTransport transport) : transport(transport) {
        reports =
            form.Signals.Reported.connect([this](const protocol::Channel& channel, const protocol::ReportFrame& frame) {
                op.Reported(channel.Number, frame);
            });
        form.FormShow();
        EXPECT_TRUE(Run([this] { return Online() == 4; }));
        EXPECT_TRUE(ChooseChip(form, ui, "HC32F030K8TA"));
        const std::string hex = program.folder() + "image.hex";
        WriteHexFile(hex, form.State.Image.FlashStart, 9000);
        EXPECT_TRUE(LoadObjectFile(form, ui, hex));
    }
    // Plays the UI thread with the operator ticking, as the window's timer does.
    bool Run(const std::function<bool()>& done, std::chrono::milliseconds timeout = kE2eTimeout) {
        return app::RunHeadless(
            form,
            [&] {
                op.Tick(form.AllChannels());
                return done();
            },
            timeout);
    }
    int Online() {
        int count = 0;
        for (protocol::Channel& ch : form.AllChannels()) count += ch.ChannelOnline ? 1 : 0;
        return count;
    }
    bool AllIdle() {
        for (protocol::Channel& ch : form.AllChannels())
            if (ch.Op.ChannelBusy) return false;
        return true;
    }
    size_t LinesWith(const std::string& part) const {
        const auto& lines = form.Controls.Log.InfoMemo.lines();
        return static_cast<size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
    }
};

class DemoOperatorOn : public ::testing::TestWithParam<demo::DemoTransport> {};

TEST_P(DemoOperatorOn, ChipsFollowTheDownloadAndAreCountedUntilAnotherCommand) {
    DemoLine line(GetParam());
    // Nothing goes in before a download.
    line.Run([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(line.op.Inserted(), 0u);

    line.form.Invoke([&] { line.form.SpdBtnDownLoadClick(); });
    ASSERT_TRUE(line.Run([&] { return line.AllIdle(); }));
    EXPECT_EQ(line.LinesWith("下载操作成功!"), 4u);

    // Two chips on every unit: the second goes in after the first one's final report.
    const protocol::ProductionCounters& counted = line.form.Production;
    ASSERT_TRUE(line.Run([&] { return counted.TotalGood + counted.TotalFail >= 8; }));
    EXPECT_EQ(counted.TotalFail, 0u);
    for (const uint32_t good : counted.GoodCount) EXPECT_GE(good, 2u);
    EXPECT_EQ(line.LinesWith("Channel 2 : Progrmming Completed : Successed!"), counted.GoodCount[1]);
    EXPECT_EQ(line.LinesWith("Total OK Number is : 8, NG is 0"), 1u);
    EXPECT_GE(line.op.Inserted(), 8u);

    // Another command ends the feeding: the chips in the sockets are the last ones.
    line.form.Invoke([&] { line.form.SpdBtnBlankChkClick(); });
    ASSERT_TRUE(line.Run([&] { return line.AllIdle(); }));
    const uint64_t inserted = line.op.Inserted();
    line.Run([] { return false; }, std::chrono::milliseconds(2000));
    EXPECT_EQ(line.op.Inserted(), inserted);
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoOperatorOn,
                         ::testing::Values(demo::DemoTransport::PseudoTerminals, demo::DemoTransport::InProcess),
                         [](const auto& info) {
                             return info.param == demo::DemoTransport::InProcess ? "InProcess" : "PseudoTerminals";
                         });

}  // namespace
