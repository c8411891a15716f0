// The one abort routine: every busy channel ends with the aborted outcome
// through the one ended event (so each chip gets its record), idle channels
// are left alone and a firmware upgrade is never cut. And what the operator
// commands return: the channels started, or why none.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "FormWithPorts.h"
#include "app/ChipRecords.h"
#include "protocol/EngineBench.h"
#include "protocol/OperationState.h"
#include "protocol/ResultText.h"

namespace {

using protocol::ChannelNumber;
using testing_support::FormWithPorts;

struct AbortBench : FormWithPorts {
    struct Ended {
        int channel;
        protocol::OperationEnd end;
    };
    std::vector<Ended> ended;
    kit::Connection listening =
        form->Signals.Ended.connect([this](const protocol::Channel& ch, const protocol::OperationEnd& end) {
            ended.push_back({ch.Number.Value(), end});
        });

    AbortBench() { OnlineWithChip(); }
};

TEST(AbortOperations, EndsEveryBusyChannelOnceAndLeavesIdleOnesAndUpgradesAlone) {
    AbortBench b;
    b.Channel(3).ChannelOnline = false;  // stays idle: the erase does not take it
    b.Channel(4).ChannelOnline = false;
    const app::CommandResult erase = b.form->SpdBtnEraseClick();
    EXPECT_EQ(erase.Started, (std::vector<ChannelNumber>{ChannelNumber(1), ChannelNumber(2)}));
    // Channel 4's unit is being upgraded.
    protocol::Channel& four = b.Channel(4);
    four.ChannelOnline = true;
    four.Op.ChannelBusy = true;
    four.Op.ChannelState = protocol::StateFirmwareUpgrade;
    const uint8_t idleState = b.Channel(3).Op.ChannelState;
    const int idleProgress = b.Gauge(3).progress();

    const protocol::AbortOutcome outcome = b.form->AbortOperations("SIGTERM");
    EXPECT_EQ(outcome.Aborted, (std::vector<ChannelNumber>{ChannelNumber(1), ChannelNumber(2)}));
    EXPECT_EQ(outcome.LeftRunning, std::vector<ChannelNumber>{ChannelNumber(4)});

    ASSERT_EQ(b.ended.size(), 2u);
    for (const auto& e : b.ended) {
        SCOPED_TRACE(e.channel);
        EXPECT_TRUE(e.end.Aborted);
        EXPECT_TRUE(e.end.Failed);
        EXPECT_FALSE(e.end.TimedOut);
        EXPECT_EQ(e.end.Code, protocol::kResultAborted);
        EXPECT_EQ(e.end.State, protocol::StateErase);
        EXPECT_EQ(e.end.Message, "aborted: SIGTERM");
        const protocol::Channel& ch = b.Channel(e.channel);
        EXPECT_FALSE(ch.Op.ChannelBusy);
        EXPECT_EQ(ch.Op.ChannelState, protocol::StateEnded);
        EXPECT_EQ(ch.Op.ResultCode, protocol::kResultAborted);
        EXPECT_EQ(b.Gauge(e.channel).foreColour(), kit::kRed);
        EXPECT_EQ(b.Gauge(e.channel).progress(), b.Gauge(e.channel).maxValue());
    }
    EXPECT_EQ(b.Log().back().substr(b.Log().back().find(' ', 2) + 1), "Channel 2 : aborted: SIGTERM");
    // The idle channel and the upgrade are as they were.
    EXPECT_FALSE(b.Channel(3).Op.ChannelBusy);
    EXPECT_EQ(b.Channel(3).Op.ChannelState, idleState);
    EXPECT_EQ(b.Gauge(3).progress(), idleProgress);
    EXPECT_TRUE(four.Op.ChannelBusy);
    EXPECT_EQ(four.Op.ChannelState, protocol::StateFirmwareUpgrade);

    const auto records = b.Records();
    ASSERT_EQ(records.size(), 2u);
    for (const app::ChipRecord& r : records) {
        EXPECT_EQ(r.Operation, "erase");
        EXPECT_FALSE(r.Good);
        EXPECT_EQ(r.ResultCode, protocol::kResultAborted);
        EXPECT_EQ(r.Message, "aborted: SIGTERM");
    }

    // Nothing is left to abort; the unit's late answer ends nothing again.
    EXPECT_TRUE(b.form->AbortOperations("window closed").Aborted.empty());
    b.Port(1).Deliver(testing_support::ResultFrame(0x06));
    EXPECT_EQ(b.ended.size(), 2u);
    EXPECT_EQ(b.Records().size(), 2u);
}

TEST(OperatorCommands, ReturnTheChannelsStartedOrWhyNone) {
    struct Row {
        const char* name;
        bool chip, image;
        int online;  // channels 1..online are online and idle
        app::CommandResult (app::MainForm::*command)();
        app::NotStarted why;
        size_t started;
    } rows[] = {
        {"no chip", false, true, 2, &app::MainForm::SpdBtnBlankChkClick, app::NotStarted::NoChip, 0},
        {"no image", true, false, 2, &app::MainForm::SpdBtnProgClick, app::NotStarted::NoImage, 0},
        {"no unit", true, true, 0, &app::MainForm::SpdBtnBlankChkClick, app::NotStarted::NoUnit, 0},
        {"two units", true, true, 2, &app::MainForm::SpdBtnBlankChkClick, app::NotStarted::None, 2},
        {"read-back: channel 1", true, true, 2, &app::MainForm::ReadChipMemory1Click, app::NotStarted::None, 1},
        {"read-back: no unit", true, true, 0, &app::MainForm::ReadOTPMemory1Click, app::NotStarted::NoUnit, 0},
        {"reset", true, true, 3, &app::MainForm::RestProgrammer1Click, app::NotStarted::None, 3},
        {"firmware: no file", true, true, 2, &app::MainForm::DoFirmwareUpgrade1Click, app::NotStarted::NoFirmwareFile,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AbortBench b;
        for (int n = 1; n <= 4; ++n) b.Channel(n).ChannelOnline = n <= row.online;
        b.form->State.Image.ChipSelected = row.chip;
        b.form->State.Image.ImageLoaded = row.image;
        const app::CommandResult result = (b.form.get()->*row.command)();
        EXPECT_EQ(result.Why, row.why);
        EXPECT_EQ(result.Started.size(), row.started);
        for (const ChannelNumber n : result.Started) EXPECT_LE(n.Value(), row.online);
    }
    // A busy unit is not taken: with every unit busy nothing starts.
    AbortBench busy;
    ASSERT_EQ(busy.form->SpdBtnEraseClick().Started.size(), 4u);
    EXPECT_EQ(busy.form->SpdBtnEraseClick().Why, app::NotStarted::NoUnit);
}

}  // namespace

namespace {

// "View" -> "Stop" (Esc) and a tile's Stop: the one abort routine with the
// operator's reason, then the restart frame to each aborted unit and
// nothing else; a firmware upgrade runs on and the log says Stop waits.
TEST(OperatorStop, AbortsRestartsAndWaitsForAnUpgrade) {
    AbortBench b;
    ASSERT_EQ(b.form->SpdBtnEraseClick().Started.size(), 4u);
    protocol::Channel& four = b.Channel(4);
    four.Op.ChannelState = protocol::StateFirmwareUpgrade;  // its unit is being upgraded
    std::array<size_t, 4> sentBefore{};
    for (int n = 1; n <= 4; ++n) sentBefore[n - 1] = b.Port(n).sent.size();

    // One tile first: the others run on.
    const protocol::AbortOutcome one = b.form->StopOperations(ChannelNumber(2));
    EXPECT_EQ(one.Aborted, std::vector<ChannelNumber>{ChannelNumber(2)});
    EXPECT_TRUE(b.Channel(1).Op.ChannelBusy);
    ASSERT_EQ(b.Port(2).sent.size(), sentBefore[1] + 1);
    // The restart on the wire: the fixed packet between frame ends, then the filler.
    const std::vector<uint8_t> restart = {0xC0, 0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00,
                                          0x00, 0xCD, 0x02, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(b.Port(2).sent.back(), restart);

    b.form->Controls.Menus.Stop1.click();
    EXPECT_FALSE(b.Channel(1).Op.ChannelBusy);
    EXPECT_FALSE(b.Channel(3).Op.ChannelBusy);
    EXPECT_TRUE(four.Op.ChannelBusy);
    for (int n : {1, 3}) {
        ASSERT_EQ(b.Port(n).sent.size(), sentBefore[n - 1] + 1) << n;
        EXPECT_EQ(b.Port(n).sent.back(), restart);
    }
    EXPECT_EQ(b.Port(4).sent.size(), sentBefore[3]);  // the upgrade is not disturbed
    ASSERT_EQ(b.ended.size(), 3u);
    for (const auto& e : b.ended) EXPECT_EQ(e.end.Message, "aborted: operator stop");
    EXPECT_EQ(b.Log().back().substr(b.Log().back().find(' ', 2) + 1),
              "Channel 4 : Stop waits for the firmware upgrade to end");
    EXPECT_EQ(b.Records().size(), 3u);
}

TEST(OperatorStop, TheViewMenuIsLastWithItsKeys) {
    AbortBench b;
    const auto& menus = b.form->Controls.Menus;
    ASSERT_FALSE(menus.MainMenu1.items().empty());
    EXPECT_EQ(menus.MainMenu1.items().back(), &menus.ViewMenu);
    EXPECT_EQ(menus.ViewMenu.caption(), "&View");
    EXPECT_EQ(menus.ProductionView1.shortcut(), "F6");
    EXPECT_EQ(menus.Stop1.shortcut(), "Esc");
    int shown = 0;
    b.form->ShowProduction = [&shown] { ++shown; };
    b.form->Controls.Menus.ProductionView1.click();
    EXPECT_EQ(shown, 1);
}

}  // namespace
