// Automatic programming over pseudo-terminals with replies handed over at
// their closing delimiter (link/replyOnDelimiter) and on quiet line, against
// units that answer at once and units that need a pause after their reply
// before they listen again.
#include <gtest/gtest.h>

#include <chrono>

#include "ChipAndImage.h"
#include "FormOnUnits.h"

namespace {

using namespace testing_support;

constexpr const char* kChip = "HC32F030K8TA";
constexpr int kUnits = 2;

struct Run {
    bool onDelimiter;
    int turnaroundMs;
};

sim::SimulatorOptions Units(int turnaroundMs) {
    sim::SimulatorOptions options;
    options.units = kUnits;
    options.turnaround = std::chrono::milliseconds(turnaroundMs);
    return options;
}

struct Job : FormOnUnits {
    std::vector<uint8_t> data;

    explicit Job(const Run& run) : FormOnUnits(Units(run.turnaroundMs)) {
        Show(SettingsFrom(std::string("[link]\nreplyOnDelimiter = ") + (run.onDelimiter ? "yes" : "no") + "\n"));
        EXPECT_TRUE(RunUntil([this] { return OnlineCount() == kUnits; }));
        EXPECT_TRUE(ChooseChip(*form, ui, kChip));
        const std::string hex = dir.folder() + "image.hex";
        data = WriteHexFile(hex, form->State.Image.FlashStart, 16 * 1024);
        EXPECT_TRUE(LoadObjectFile(*form, ui, hex));
        form->Controls.Chip.ChkBoxEnROP.setChecked(false);
    }
    // A lost command ends by the engine's 10 s time-out.
    bool RunToEnd() {
        form->Controls.Buttons.AutoSpdBtn.click();
        return RunUntil(
            [this] {
                for (protocol::Channel& ch : form->AllChannels())
                    if (ch.Op.ChannelBusy) return false;
                return true;
            },
            std::chrono::seconds(60));
    }
    bool ChipHoldsTheImage(int unit) {
        bool same = false;
        units.Inspect(unit, [&](const sim::Unit& u) {
            same = u.Chip() && u.Chip()->Flash().size() >= data.size() &&
                   std::equal(data.begin(), data.end(), u.Chip()->Flash().begin());
        });
        return same;
    }
    uint64_t LostBytes(int unit) { return units.Status(unit)->lostBytes; }
};

TEST(ReplyOnDelimiterE2e, BothSettingsProgramUnitsThatAnswerAtOnce) {
    for (const bool onDelimiter : {false, true}) {
        SCOPED_TRACE(onDelimiter ? "on delimiter" : "on quiet line");
        Job job({onDelimiter, 0});
        ASSERT_TRUE(job.RunToEnd());
        for (int unit = 0; unit < kUnits; ++unit) {
            EXPECT_EQ(job.Channel(unit + 1).Op.ResultCode, 0) << unit;
            EXPECT_TRUE(job.ChipHoldsTheImage(unit)) << unit;
        }
        EXPECT_EQ(job.form->State.OnlineCounter, static_cast<uint32_t>(kUnits));
    }
}

// A pause shorter than the quiet time costs nothing on quiet line.
TEST(ReplyOnDelimiterE2e, QuietLineWaitsOutAUnitsTurnaround) {
    Job job({false, 2});
    ASSERT_TRUE(job.RunToEnd());
    for (int unit = 0; unit < kUnits; ++unit) {
        EXPECT_EQ(job.Channel(unit + 1).Op.ResultCode, 0) << unit;
        EXPECT_TRUE(job.ChipHoldsTheImage(unit)) << unit;
        EXPECT_EQ(job.LostBytes(unit), 0u) << unit;
    }
}

// Commands sent within the unit's pause are lost: the engine reports each
// channel as failed (its time-out) and counts no chip.
TEST(ReplyOnDelimiterE2e, CommandsSentWithinAUnitsTurnaroundFailVisibly) {
    Job job({true, 2});
    ASSERT_TRUE(job.RunToEnd());
    for (int unit = 0; unit < kUnits; ++unit) {
        SCOPED_TRACE(unit);
        const protocol::Channel& ch = job.Channel(unit + 1);
        EXPECT_NE(ch.Op.ResultCode, 0);
        EXPECT_TRUE(ch.Progress.Failed);
        EXPECT_EQ(job.Gauge(unit + 1).foreColour(), kit::kRed);
        EXPECT_GT(job.LostBytes(unit), 0u);
    }
    EXPECT_EQ(job.form->State.OnlineCounter, 0u);
}

}  // namespace
