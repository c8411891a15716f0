// After "下载" the units program chips by themselves with the job they got:
// their chips are recorded with that job, also after another file has been
// loaded and across a restart of the program; the log says when the loaded
// job is not what the units hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "ChipAndImage.h"
#include "FormOnUnits.h"
#include "app/ProductionStats.h"
#include "image/Checksum.h"

namespace {

using namespace testing_support;

constexpr const char* kChip = "HC32F030K8TA";

struct Line : FormOnUnits {
    Line() { Start(); }

    void Start() {
        Show();
        EXPECT_TRUE(RunUntil([this] { return OnlineCount() == 4; }));
    }
    // The program ends and starts again on the same program folder.
    void Restart() {
        form->FormClose();
        form.reset();
        Start();
    }
    void Load(const std::string& name, uint32_t seed) {
        const std::string hex = dir.folder() + name;
        WriteHexFile(hex, form->State.Image.FlashStart, 9000, seed);
        ASSERT_TRUE(LoadObjectFile(*form, ui, hex));
    }
    bool AllIdle() {
        for (protocol::Channel& ch : form->AllChannels())
            if (ch.Op.ChannelBusy) return false;
        return true;
    }
    // A fresh chip in the unit's socket, programmed by the unit itself;
    // returns its record.
    app::ChipRecord OwnChip(int unit) {
        const size_t before = Records().size();
        units.Remove(unit);
        EXPECT_EQ(units.Insert(unit), "");
        EXPECT_TRUE(RunUntil([&] { return Records().size() > before; }));
        const auto records = Records();
        return records.empty() ? app::ChipRecord{} : records.back();
    }
    std::vector<app::ChipRecord> Records() {
        std::string error;
        const auto file = app::ReadRecordsFile(dir.folder() + "Log/records-2024-05-17.csv", error);
        return file ? file->Records : std::vector<app::ChipRecord>{};
    }
    size_t LinesWith(const std::string& part) {
        const auto& lines = form->Controls.Log.InfoMemo.lines();
        return static_cast<size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
    }
};

constexpr const char* kWarning = "The units hold another job than the loaded one";

TEST(UnitsJob, OwnChipsNameTheDownloadedJobAfterANewFileAndARestart) {
    Line line;
    ASSERT_TRUE(ChooseChip(*line.form, line.ui, kChip));
    line.Load("a.hex", 7);
    const uint16_t crcA = line.form->State.Image.FlashCrc;
    const uint16_t sumA = line.form->State.Image.FlashSum;
    line.form->Invoke([&] { line.form->SpdBtnDownLoadClick(); });
    ASSERT_TRUE(line.RunUntil([&] { return line.AllIdle(); }));
    ASSERT_EQ(line.LinesWith("下载操作成功!"), 4u);
    EXPECT_FALSE(line.form->UnitsJobMismatch());

    // Another file: the units still program a.hex, and the log says so once.
    line.Load("b.hex", 8);
    ASSERT_NE(line.form->State.Image.FlashCrc, crcA);
    const auto warning = line.form->UnitsJobMismatch();
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find("channel 1: image a.hex CRC " + image::Hex4(crcA)), std::string::npos) << *warning;
    EXPECT_NE(warning->find("channel 4: image a.hex"), std::string::npos) << *warning;
    EXPECT_EQ(line.LinesWith(kWarning), 1u);

    const app::ChipRecord own = line.OwnChip(0);
    EXPECT_EQ(own.Operation, "unit");
    EXPECT_TRUE(own.Good);
    EXPECT_EQ(own.Port, line.Port(0));
    EXPECT_EQ(own.Chip, kChip);
    EXPECT_EQ(own.ImageFile, "a.hex");
    EXPECT_EQ(own.FlashCrc, crcA);
    EXPECT_EQ(own.FlashSum, sumA);

    // A restart knows the units' job from the program folder, before and after a load.
    line.Restart();
    EXPECT_EQ(line.OwnChip(1).ImageFile, "a.hex");
    ASSERT_TRUE(ChooseChip(*line.form, line.ui, kChip));
    line.Load("b.hex", 8);
    EXPECT_EQ(line.LinesWith(kWarning), 1u);
    const app::ChipRecord afterRestart = line.OwnChip(2);
    EXPECT_EQ(afterRestart.ImageFile, "a.hex");
    EXPECT_EQ(afterRestart.FlashCrc, crcA);

    // The same file again: the same job, the warning goes.
    line.Load("a.hex", 7);
    EXPECT_FALSE(line.form->UnitsJobMismatch());
    EXPECT_EQ(line.LinesWith("The online units hold the loaded job."), 1u);

    // A settings change is logged at the next command, which collects the settings.
    line.Load("b.hex", 8);
    line.form->Invoke([&] { line.form->SpdBtnDownLoadClick(); });
    ASSERT_TRUE(line.RunUntil([&] { return line.AllIdle(); }));
    EXPECT_FALSE(line.form->UnitsJobMismatch());
    const size_t warnings = line.LinesWith(kWarning);
    line.form->Controls.SerialNumbers.GainEdit.setText(line.form->Controls.SerialNumbers.GainEdit.text() == "2" ? "3"
                                                                                                                : "2");
    line.form->Invoke([&] { line.form->SpdBtnBlankChkClick(); });
    EXPECT_EQ(line.LinesWith(kWarning), warnings + 1);
    const auto settings = line.form->UnitsJobMismatch();
    ASSERT_TRUE(settings);
    EXPECT_NE(settings->find("channel 2: other settings"), std::string::npos) << *settings;
    ASSERT_TRUE(line.RunUntil([&] { return line.AllIdle(); }));
    EXPECT_EQ(line.OwnChip(3).ImageFile, "b.hex");
}

TEST(UnitsJob, WithoutAKnownJobOwnChipsSayUnknownAndAForeignFileIsReportedOnce) {
    Line line;
    ASSERT_TRUE(ChooseChip(*line.form, line.ui, kChip));
    line.Load("a.hex", 7);
    line.form->Invoke([&] { line.form->SpdBtnDownLoadClick(); });
    ASSERT_TRUE(line.RunUntil([&] { return line.AllIdle(); }));

    // The state file is spoiled while the program is down.
    std::ofstream(line.dir.folder() + app::kUnitJobsFileName) << "rombexzoz units-job 9\nport\tunit\n";
    line.Restart();
    EXPECT_EQ(line.LinesWith("not a units' job file; no unit's job is known."), 1u);
    const app::ChipRecord own = line.OwnChip(1);
    EXPECT_TRUE(own.Good);
    EXPECT_EQ(own.ImageFile, app::kUnknownJobImage);
    EXPECT_EQ(own.Chip, "");
    EXPECT_EQ(own.FlashCrc, 0);

    // The next download writes a sound file again.
    ASSERT_TRUE(ChooseChip(*line.form, line.ui, kChip));
    line.Load("b.hex", 8);
    EXPECT_FALSE(line.form->UnitsJobMismatch()) << "no online unit's job is known";
    line.form->Invoke([&] { line.form->SpdBtnDownLoadClick(); });
    ASSERT_TRUE(line.RunUntil([&] { return line.AllIdle(); }));
    EXPECT_EQ(line.OwnChip(1).ImageFile, "b.hex");
    std::ifstream in(line.dir.folder() + app::kUnitJobsFileName);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto entries = app::ParseUnitJobs(text);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 4u);
}

}  // namespace
