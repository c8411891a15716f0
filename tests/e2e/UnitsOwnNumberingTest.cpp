// After a download with "添加序列号功能" the four simulated units number the
// chips they program by themselves: interleaved, so that the numbers read
// back from every unit's chips are all distinct, and each unit's records
// carry the number its chip holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "ChipAndImage.h"
#include "FormOnUnits.h"

namespace {

using namespace testing_support;

constexpr const char* kChip = "HC32F030K8TA";
constexpr uint32_t kSerialAt = 0xFF00;  // offset in the Flash, little-endian

struct Line : FormOnUnits {
    Line() {
        Show();
        EXPECT_TRUE(RunUntil([this] { return OnlineCount() == 4; }));
        EXPECT_TRUE(ChooseChip(*form, ui, kChip));
        const std::string hex = dir.folder() + "own.hex";
        WriteHexFile(hex, form->State.Image.FlashStart, 9000, 3);
        EXPECT_TRUE(LoadObjectFile(*form, ui, hex));
        auto& n = form->Controls.SerialNumbers;
        n.CheckBoxSN.setChecked(true);
        n.SNOrderChk.setChecked(false);
        n.AddrEdit.setText("0x0000FF00");
        n.SNEdit1.setText("0x1000");
        for (kit::Edit* e : {&n.SNEdit2, &n.SNEdit3, &n.SNEdit4}) e->setText("");
    }
    bool AllIdle() {
        for (protocol::Channel& ch : form->AllChannels())
            if (ch.Op.ChannelBusy) return false;
        return true;
    }
    std::vector<app::ChipRecord> Records() {
        std::string error;
        const auto file = app::ReadRecordsFile(dir.folder() + "Log/records-2024-05-17.csv", error);
        return file ? file->Records : std::vector<app::ChipRecord>{};
    }
    // A fresh chip in the unit's socket, programmed by the unit itself: the
    // number it holds, and its record.
    std::pair<uint32_t, app::ChipRecord> OwnChip(int unit) {
        const size_t before = Records().size();
        units.Remove(unit);
        EXPECT_EQ(units.Insert(unit), "");
        EXPECT_TRUE(RunUntil([&] { return Records().size() > before; }));
        uint32_t number = 0;
        units.Inspect(unit, [&](const sim::Unit& u) {
            const std::vector<uint8_t> flash = u.Chip()->Flash();
            for (int i = 3; i >= 0; --i) number = number << 8 | flash.at(kSerialAt + i);
        });
        const auto records = Records();
        return {number, records.empty() ? app::ChipRecord{} : records.back()};
    }
};

TEST(UnitsOwnNumbering, FourUnitsGiveDistinctNumbersAndTheirRecordsCarryThem) {
    Line line;
    line.form->Controls.SerialNumbers.GainEdit.setText("2");
    line.form->Invoke([&] { line.form->SpdBtnDownLoadClick(); });
    ASSERT_TRUE(line.RunUntil([&] { return line.AllIdle(); }));

    std::set<uint32_t> numbers;
    for (int round = 0; round < 2; ++round)
        for (int unit = 0; unit < 4; ++unit) {
            SCOPED_TRACE(std::to_string(round) + "/" + std::to_string(unit));
            const auto [number, record] = line.OwnChip(unit);
            // Channel k's unit: 0x1000 + (k - 1) x 2, stepping by 8.
            EXPECT_EQ(number, 0x1000u + 2u * unit + 8u * round);
            EXPECT_TRUE(record.Good);
            EXPECT_EQ(record.Operation, "unit");
            char text[16];
            std::snprintf(text, sizeof text, "0x%08X", number);
            EXPECT_EQ(record.Serial, text);
            numbers.insert(number);
        }
    EXPECT_EQ(numbers.size(), 8u);
    std::vector<uint32_t> reported;
    line.units.Inspect(3, [&](const sim::Unit& u) { reported = u.Status().serials; });
    EXPECT_EQ(reported, (std::vector<uint32_t>{0x1006, 0x100E}));

    // After a restart of the program the units' count goes on from the file.
    line.form->FormClose();
    line.form.reset();
    line.Show();
    ASSERT_TRUE(line.RunUntil([&] { return line.OnlineCount() == 4; }));
    const auto [number, record] = line.OwnChip(1);
    EXPECT_EQ(number, 0x1012u);
    EXPECT_EQ(record.Serial, "0x00001012");
}

TEST(UnitsOwnNumbering, AStepThatCannotInterleaveRefusesTheDownload) {
    Line line;
    for (const char* step : {"0x4000", "0"}) {
        SCOPED_TRACE(step);
        line.ui.shown.clear();
        line.form->Controls.SerialNumbers.GainEdit.setText(step);
        line.form->Invoke([&] { line.form->SpdBtnDownLoadClick(); });
        EXPECT_TRUE(line.AllIdle());
        const auto errors = line.ui.texts("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("does not suit the units' own numbering after a download (1..16383)"),
                  std::string::npos)
            << errors[0];
    }
}

}  // namespace
