// The production view's model on four simulated units: tiles follow the
// engine's events (BUSY, PASS, FAIL with the reason) and show the serial
// each chip got, the production limit ends the run with LIMIT and refuses
// Start (and counts on after a restart), and Stop aborts with records and
// restarts the units.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "ChipAndImage.h"
#include "FormOnUnits.h"
#include "app/ProductionBoard.h"
#include "protocol/OperationState.h"
#include "protocol/ResultText.h"
#include "sim/Faults.h"

namespace {

using namespace testing_support;
using app::TileState;
using protocol::ChannelNumber;

// Fixture with the four simulated units online, the chip chosen, image.hex loaded and a
// ProductionBoard built on the form. Every notice the board raises is kept in order, so tests can
// check how many arrived or read the last one. The board is owned here and is always destroyed
// before the form it was built on.
struct Line : FormOnUnits {
    std::unique_ptr<app::ProductionBoard> board;
    std::vector<std::string> notices;
    kit::Connection noticed;

    // When the settings text is not empty, it is parsed as an INI file and applied as the user
    // file before Open. The board is therefore built on those settings, which is how the sound
    // test turns sounds off.
    explicit Line(const std::string& userSettings = "") {
        if (!userSettings.empty())
            settings.Apply({kit::IniFileState::Read, kit::ParseIni(userSettings, "settings.ini")},
                           app::SettingSource::UserFile);
        Open();
    }
    // The program's start-up with the job loaded (image.hex) and a board.
    void Open() {
        Show();
        // Each test starts only once all four units report online, so there are four ready
        // channels.
        EXPECT_TRUE(RunUntil([this] { return OnlineCount() == 4; }));
        EXPECT_TRUE(ChooseChip(*form, ui, "HC32F030K8TA"));
        const std::string hex = dir.folder() + "image.hex";
        // A 40 KB image from the chip's flash start. The file name is what the banner shows, and
        // the limit count after a restart carries on under this image.
        WriteHexFile(hex, form->State.Image.FlashStart, 40 * 1024);
        EXPECT_TRUE(LoadObjectFile(*form, ui, hex));
        form->Controls.Chip.ChkBoxEnROP.setChecked(false);
        // The board is built after the job is loaded, so its first banner already names this chip
        // and image.
        board = std::make_unique<app::ProductionBoard>(*form);
        // The connection is kept so that Restart and the destructor can cut it before the board
        // goes.
        noticed = board->Noticed.connect([this](const std::string& text) { notices.push_back(text); });
    }
    // The program closed and started again on the same folder and units.
    void Restart() {
        // Order matters here: the notice handler is cut, the board is dropped and only then is the
        // form closed, because the board was built on the form.
        noticed.disconnect();
        board.reset();
        form->FormClose();
        Open();
    }
    // The board takes its target from these two controls. Banner().Target follows them, and
    // changing the spin value alone moves the limit.
    void Limit(int64_t limit) {
        form->Controls.Limits.CheckBoxCtrl.setChecked(true);
        form->Controls.Limits.SpinEditNum.setValue(limit);
    }
    // The board goes here, before the FormOnUnits base tears the form down, since base destructors
    // run after this body.
    ~Line() {
        noticed.disconnect();
        board.reset();
    }
    // Tiles are numbered 1 to 4 from the channel, while units count from 0: tile 1 is on Port(0).
    TileState State(int n) const { return board->Tile(ChannelNumber(n)).State; }
    // True only when no channel is busy; this is the end condition of each run below.
    bool AllIdle() {
        for (protocol::Channel& ch : form->AllChannels())
            if (ch.Op.ChannelBusy) return false;
        return true;
    }
    // Reads the unit's frame counter through Inspect. The stop test compares counts to prove that
    // a restart reached each unit.
    uint32_t Frames(int unit) {
        uint32_t frames = 0;
        units.Inspect(unit, [&](const sim::Unit& u) { frames = u.Status().frames; });
        return frames;
    }
};

TEST(ProductionBoard, TilesGoBusyThenPassOrFailWithTheReason) {
    Line line;
    EXPECT_EQ(line.State(1), TileState::Ready);
    EXPECT_EQ(line.board->Tile(ChannelNumber(1)).Port, line.Port(0));
    const app::JobBanner banner = line.board->Banner();
    EXPECT_EQ(banner.Chip, "HC32F030K8TA");
    EXPECT_EQ(banner.Image, "image.hex");
    EXPECT_EQ(banner.FlashCrc, line.form->State.Image.FlashCrc);
    EXPECT_FALSE(banner.Target);
    // Units count from 0: removing unit 3 leaves socket 4 empty, and the fault on unit 1 fails
    // tile 2 with code 0x55.
    ASSERT_EQ(line.units.Remove(3), "");  // an empty socket
    std::string error;
    const auto fault = sim::ParseFault("code=0x55", "0x95", error);  // out of range while programming
    ASSERT_TRUE(fault) << error;
    ASSERT_EQ(line.units.AddFault(1, *fault), "");

    // The clock is moved by hand: it reads 1000 at Start and gains 10 ms per check below, so each
    // tile's cycle time comes out above zero.
    line.clock.elapsedMs = 1000;
    // All four start, the empty socket included; it only fails later, with its own reason.
    ASSERT_EQ(line.board->Start().Started.size(), 4u);
    for (int n = 1; n <= 4; ++n) {
        const app::ProductionTile tile = line.board->Tile(ChannelNumber(n));
        EXPECT_EQ(tile.State, TileState::Busy) << n;
        EXPECT_FALSE(tile.Step.empty());
    }
    // BUSY follows the steps: some tile is seen programming on the way.
    bool programming = false;
    ASSERT_TRUE(line.RunUntil([&] {
        line.clock.elapsedMs += 10;
        // Every tile's step is sampled on each check. One sighting of "program" is enough to show
        // the step follows the engine.
        for (int n = 1; n <= 4; ++n) programming = programming || line.board->Tile(ChannelNumber(n)).Step == "program";
        return line.AllIdle();
    }));
    EXPECT_TRUE(programming);

    // Tiles 1 and 3 had a chip and no fault, so each passes with exactly one good chip.
    for (int n : {1, 3}) {
        const app::ProductionTile tile = line.board->Tile(ChannelNumber(n));
        EXPECT_EQ(tile.State, TileState::Pass) << n;
        EXPECT_EQ(tile.Good, 1u);
        EXPECT_EQ(tile.Failed, 0u);
        ASSERT_TRUE(tile.LastCycleMs);
        EXPECT_GT(*tile.LastCycleMs, 0);
    }
    const app::ProductionTile faulty = line.board->Tile(ChannelNumber(2));
    EXPECT_EQ(faulty.State, TileState::Fail);
    EXPECT_EQ(faulty.Code, 0x55);
    EXPECT_FALSE(faulty.Reason.empty());
    EXPECT_EQ(faulty.Failed, 1u);
    const app::ProductionTile empty = line.board->Tile(ChannelNumber(4));
    EXPECT_EQ(empty.State, TileState::Fail);
    EXPECT_FALSE(empty.Reason.empty());
    // The empty socket and the faulted chip give different reasons, so the reason is taken from
    // each result and is not a fixed text.
    EXPECT_NE(empty.Reason, faulty.Reason);

    const app::JobBanner after = line.board->Banner();
    EXPECT_EQ(after.Good, 2u);
    EXPECT_EQ(after.Failed, 2u);
    // Two good out of four chips gives 2 / 4 × 100 = 50 % yield.
    EXPECT_DOUBLE_EQ(after.YieldPercent, 50.0);
    // A sound per chip, pass or fail, and no box to click away.
    EXPECT_EQ(std::count(line.ui.sounds.begin(), line.ui.sounds.end(), kit::Sound::Pass), 2);
    EXPECT_EQ(std::count(line.ui.sounds.begin(), line.ui.sounds.end(), kit::Sound::Fail), 2);
}

TEST(ProductionBoard, SoundsCanBeTurnedOff) {
    // Sounds are turned off through the user settings file, and the test first checks that the
    // setting took.
    Line line("[production]\nsounds = no\n");
    ASSERT_FALSE(line.form->ProgramSettings().Bool("production/sounds"));
    // Unit 0 has no chip, so tile 1 fails, and even this fail makes no sound.
    ASSERT_EQ(line.units.Remove(0), "");
    line.board->Start();
    ASSERT_TRUE(line.RunUntil([&] { return line.AllIdle(); }));
    EXPECT_EQ(line.State(1), TileState::Fail);
    EXPECT_EQ(line.State(2), TileState::Pass);
    EXPECT_TRUE(line.ui.sounds.empty());
}

TEST(ProductionBoard, LimitReachedShowsLimitAndRefusesStart) {
    Line line;
    // A limit of 4 with four channels: one round uses it all up.
    line.Limit(4);
    const std::optional<uint32_t> target = line.board->Banner().Target;
    ASSERT_TRUE(target);
    EXPECT_EQ(*target, 4u);
    line.board->Start();
    ASSERT_TRUE(line.RunUntil([&] { return line.AllIdle(); }));

    EXPECT_TRUE(line.board->LimitReached());
    // Once the limit is reached, every tile shows LIMIT in place of its PASS.
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(line.State(n), TileState::Limit) << n;
    // Start is refused: nothing starts, nothing goes busy, and exactly one notice names the limit.
    const app::CommandResult refused = line.board->Start();
    EXPECT_FALSE(refused.AnyStarted());
    EXPECT_TRUE(line.AllIdle());
    ASSERT_EQ(line.notices.size(), 1u);
    EXPECT_NE(line.notices[0].find("limit of 4"), std::string::npos) << line.notices[0];

    // An engineer raises the limit: the line goes on.
    line.form->Controls.Limits.SpinEditNum.setValue(8);
    // Raising the limit to 8 with a count of 4 clears the limit at once. The tiles go back to
    // their last result (PASS), and Start runs all four channels again.
    EXPECT_FALSE(line.board->LimitReached());
    EXPECT_EQ(line.State(1), TileState::Pass);
    EXPECT_EQ(line.board->Start().Started.size(), 4u);
}

TEST(ProductionBoard, TilesShowTheSerialEachChipGotAndTheLimitCountsOnAfterARestart) {
    Line line;
    // Writes the serial settings onto whichever form is running. It is called again after the
    // restart, on the new form's controls.
    const auto numberSerials = [&] {
        app::SerialNumberControls& sn = line.form->Controls.SerialNumbers;  // of the form now running
        sn.CheckBoxSN.setChecked(true);
        sn.ChkBoxPCSN.setChecked(true);
        sn.AddrEdit.setText("0xFF00");
        sn.GainEdit.setText("1");
        // Each channel has its own starting serial, with gain 1. Channel 3 starts at 0x301, which
        // the tile shows padded to eight hex digits as 0x00000301.
        sn.SNEdit1.setText("0x101");
        sn.SNEdit2.setText("0x201");
        sn.SNEdit3.setText("0x301");
        sn.SNEdit4.setText("0x401");
    };
    numberSerials();
    line.Limit(6);
    ASSERT_EQ(line.board->Start().Started.size(), 4u);
    bool seenWhileBusy = false;
    ASSERT_TRUE(line.RunUntil([&] {
        const app::ProductionTile tile = line.board->Tile(ChannelNumber(3));
        // The serial must already show while the tile is still Busy, not only after the chip
        // passes.
        seenWhileBusy = seenWhileBusy || (tile.State == TileState::Busy && tile.Serial == "0x00000301");
        return line.AllIdle();
    }));
    EXPECT_TRUE(seenWhileBusy) << "the chip being programmed shows its number";
    for (int n = 1; n <= 4; ++n) {
        const app::ProductionTile tile = line.board->Tile(ChannelNumber(n));
        EXPECT_EQ(tile.State, TileState::Pass) << n;
        // Tile n shows "0x00000" + n + "01"; for tile 2 that is 0x00000201.
        EXPECT_EQ(tile.Serial, "0x00000" + std::to_string(n) + "01") << n;
    }
    const app::JobBanner banner = line.board->Banner();
    // Four chips counted against a limit of 6, so the limit is not reached yet.
    EXPECT_EQ(banner.LimitCount, 4u);
    // rfind with position 0 tests for a prefix: the last chip's text begins with "PASS ch".
    EXPECT_EQ(banner.LastChip.rfind("PASS ch", 0), 0u) << banner.LastChip;
    EXPECT_EQ(banner.Series.rfind("series ", 0), 0u) << "the series handed out: " << banner.Series;
    EXPECT_FALSE(line.board->LimitReached());

    // The program is restarted: the count of image.hex goes on from the records.
    line.Restart();
    numberSerials();
    line.Limit(6);
    // After the restart the count is rebuilt from the records, and the test waits until it reads 4
    // again.
    ASSERT_TRUE(line.RunUntil([&] { return line.form->Limit.Count() == 4u; }));
    EXPECT_EQ(line.board->Banner().LimitCount, 4u);
    // LastChip covers only chips of the current run, so it is empty right after the restart.
    EXPECT_EQ(line.board->Banner().LastChip, "") << "no chip yet in this run";
    ASSERT_EQ(line.board->Start().Started.size(), 4u);
    ASSERT_TRUE(line.RunUntil([&] { return line.AllIdle(); }));
    // 4 + 4 = 8, which reaches the limit of 6. The round started below the limit, so it ran to its
    // end and was not cut short at 6.
    EXPECT_EQ(line.form->Limit.Count(), 8u);
    EXPECT_TRUE(line.board->LimitReached());
    EXPECT_EQ(line.State(1), TileState::Limit);
    EXPECT_FALSE(line.board->Start().AnyStarted());

    // The operator's reset: counting from 0 again.
    line.form->Controls.Menus.ResetLimitCount1.click();
    EXPECT_EQ(line.form->Limit.Count(), 0u);
    EXPECT_FALSE(line.board->LimitReached());
    EXPECT_EQ(line.board->Start().Started.size(), 4u);
    ASSERT_TRUE(line.RunUntil([&] { return line.AllIdle(); }));
}

TEST(ProductionBoard, StopAbortsWithRecordsAndRestartsTheUnits) {
    Line line;
    line.board->Start();
    // The stop comes while channel 1 is programming, so the operation is truly cut off mid-run.
    ASSERT_TRUE(line.RunUntil([&] { return line.Channel(1).Op.ChannelState == protocol::StateProgram; }));
    std::array<uint32_t, 4> atStop{};
    // Frame counts at the moment of the stop, used as the baseline for the restart check.
    for (int unit = 0; unit < 4; ++unit) atStop[unit] = line.Frames(unit);
    // Stop acts at once: right after it every channel is idle and every tile has failed as
    // aborted.
    line.board->Stop();

    EXPECT_TRUE(line.AllIdle());
    for (int n = 1; n <= 4; ++n) {
        const app::ProductionTile tile = line.board->Tile(ChannelNumber(n));
        EXPECT_EQ(tile.State, TileState::Fail) << n;
        EXPECT_EQ(tile.Code, protocol::kResultAborted);
        EXPECT_EQ(tile.Reason, "aborted: operator stop");
    }
    // The four aborted chips count as failed in the session's records.
    EXPECT_EQ(line.form->ChipRecords.Session().Total.Failed, 4u);
    // No fail sound for an operator's stop.
    EXPECT_TRUE(line.ui.sounds.empty());
    // The restart reaches every unit, and nothing else is sent after it.
    line.RunFor(std::chrono::milliseconds(300));
    // After 300 ms each unit has seen at least one more frame, which is the restart.
    std::array<uint32_t, 4> settled{};
    for (int unit = 0; unit < 4; ++unit) {
        settled[unit] = line.Frames(unit);
        EXPECT_GE(settled[unit], atStop[unit] + 1) << unit;
    }
    // Another 300 ms with no change in any count shows that nothing else was sent after the
    // restart.
    line.RunFor(std::chrono::milliseconds(300));
    for (int unit = 0; unit < 4; ++unit) EXPECT_EQ(line.Frames(unit), settled[unit]) << unit;
    EXPECT_TRUE(line.AllIdle());
}

TEST(ProductionBoard, OneTilesStopLeavesTheOthersRunning) {
    Line line;
    line.board->Start();
    // Stopping channel 2 right after Start leaves only that channel not busy; the other three run
    // on and pass.
    line.board->Stop(ChannelNumber(2));
    EXPECT_FALSE(line.Channel(2).Op.ChannelBusy);
    for (int n : {1, 3, 4}) EXPECT_TRUE(line.Channel(n).Op.ChannelBusy) << n;
    ASSERT_TRUE(line.RunUntil([&] { return line.AllIdle(); }));
    EXPECT_EQ(line.State(2), TileState::Fail);
    for (int n : {1, 3, 4}) EXPECT_EQ(line.State(n), TileState::Pass) << n;
    // Nothing left to stop: said, not silent.
    line.board->Stop(ChannelNumber(2));
    ASSERT_FALSE(line.notices.empty());
    EXPECT_EQ(line.notices.back(), "Channel 2 has nothing running");
}

TEST(ProductionBoard, UnpluggedUnitShowsOffline) {
    Line line;
    // Unit 2 is channel 3: its tile goes Offline while the others stay Ready.
    ASSERT_EQ(line.units.Unplug(2), "");
    ASSERT_TRUE(line.RunUntil([&] { return !line.Channel(3).ChannelOnline; }));
    EXPECT_EQ(line.State(3), TileState::Offline);
    EXPECT_EQ(line.State(1), TileState::Ready);
}

TEST(ProductionBoard, ScanEndsWithEnterAndNeverStartsProgramming) {
    Line line;
    std::vector<std::string> codes;
    kit::Connection scanned = line.board->CodeScanned.connect([&](const std::string& code) { codes.push_back(code); });
    // Spaces and the CR LF around the code are trimmed, a scan of spaces alone is dropped, and the
    // field is cleared after each Enter.
    line.board->ScanField.setText("  JOB-0042\r\n");
    line.board->ScanEntered();
    line.board->ScanField.setText("   ");
    line.board->ScanEntered();
    // Exactly one code came out of the two scans, and no scan starts a channel.
    EXPECT_EQ(codes, std::vector<std::string>{"JOB-0042"});
    EXPECT_EQ(line.board->ScanField.text(), "");
    EXPECT_TRUE(line.AllIdle());
    // The scanned code reached the form's job codes: no such job here, said
    // as a notice; an operator's code names the operator.
    ASSERT_FALSE(line.notices.empty());
    EXPECT_NE(line.notices.back().find("JOB-0042"), std::string::npos) << line.notices.back();
    // A code with the "OP:" prefix sets the trace's operator to the rest of the text.
    line.board->ScanField.setText("OP:Alice");
    line.board->ScanEntered();
    EXPECT_EQ(line.form->Trace.Operator, "Alice");
    EXPECT_TRUE(line.AllIdle());
}

}  // namespace
