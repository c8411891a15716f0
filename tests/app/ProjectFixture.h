#pragma once
// A window with a chip chosen through its own dialog and an image in its
// buffers, ready to be saved as a project; and a snapshot of everything a
// project load may change, to tell whether a load changed anything.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "FormWithPorts.h"
#include "app/LoadSummaryView.h"
#include "protocol/ConfigRecords.h"

namespace testing_support {

// Answers the next chip selection dialog as an operator typing name.
inline void ChooseNext(ScriptedUi& ui, std::string name, size_t series) {
    ui.modalScript.push_back([name, series](kit::DialogModel& dialog) {
        auto& selection = dynamic_cast<app::THC32xChipSelFm&>(dialog);
        EXPECT_TRUE(app::CommitTypedName(selection, name, series));
        return selection.ModalResult;
    });
}

// The same random bytes every time, so that two forms build equal records.
inline protocol::RandomByteSource CountingBytes() {
    return [n = 0]() mutable { return static_cast<uint8_t>(n++ % 255); };
}

// Chooses the chip through DevButton and fills the Flash image with a
// pattern that differs from row to row.
inline void ChooseChipWithImage(FormWithPorts& f, const std::string& chip, size_t series, uint8_t seed = 0) {
    f.ui.shown.clear();  // the start-up's boxes
    ChooseNext(f.ui, chip, series);
    f.form->Controls.Chip.DevButton.click();
    auto& flash = f.form->State.Buffers.Flash;
    for (size_t i = 0; i < flash.size(); ++i) flash[i] = static_cast<uint8_t>(i * 7 + i / 1024 + seed);
    // What an object-file load computes and shows.
    app::MainForm& m = *f.form;
    app::ShowImageSummary(m.State.Buffers, m.State.Image, m.State.Image.FlashStart, m.State.Image.FlashEnd, m.Log(),
                          m.Controls.Status.StatusBar1);
    m.State.Image.ImageLoaded = true;
}

inline std::string SaveAnswered(FormWithPorts& f, const std::string& name) {
    const std::string path = (f.dir.path() / name).string();
    f.ui.fileAnswers.push_back({true, path, 1});
    f.form->Controls.Menus.SavetoProjectFile1.click();
    return path;
}

inline void LoadAnswered(FormWithPorts& f, const std::string& path) {
    f.ui.fileAnswers.push_back({true, path, 1});
    f.form->Controls.Buttons.SpdBtnLdPrj.click();
}

// Everything a load may touch: state, buffers, records, controls.
struct FormSnapshot {
    std::vector<uint8_t> flash, data, option;
    std::array<uint8_t, protocol::kConfigBlockSize> block{};
    image::ImageState image;
    std::string chipName;
    std::string imageName;
    uint8_t chipKind = 0;
    std::array<uint32_t, 4> serialStarts{};
    std::vector<std::string> controls;  // the settings
    std::vector<std::string> views;     // what shows the image

    explicit FormSnapshot(app::MainForm& m) {
        flash = m.State.Buffers.Flash;
        data = m.State.Buffers.Data;
        option = m.State.Buffers.Option;
        protocol::BuildConfigBlock(m.Records(), m.Channel(protocol::ChannelNumber(1)).SerialStart, CountingBytes(),
                                   block);
        image = m.State.Image;
        chipName = m.State.ChipName;
        imageName = m.State.ImageName;
        chipKind = m.State.ChipKind;
        for (int n = 1; n <= 4; ++n) serialStarts[n - 1] = m.Channel(protocol::ChannelNumber(n)).SerialStart;
        for (const kit::Edit* e :
             {&m.Controls.Chip.MCUNameEdit, &m.Controls.Log.ProductEdit, &m.Controls.SerialNumbers.SNEdit1,
              &m.Controls.SerialNumbers.SNEdit2, &m.Controls.SerialNumbers.SNEdit3, &m.Controls.SerialNumbers.SNEdit4,
              &m.Controls.SerialNumbers.GainEdit, &m.Controls.SerialNumbers.AddrEdit})
            controls.push_back(e->name() + "=" + e->text());
        for (const kit::CheckBox* c :
             {&m.Controls.SerialNumbers.CheckBoxSN, &m.Controls.SerialNumbers.ChkBoxSNDP,
              &m.Controls.SerialNumbers.SNOrderChk, &m.Controls.Chip.CheckBoxOTP, &m.Controls.Chip.ChkBoxBlkEr,
              &m.Controls.Limits.ChkBoxAuto, &m.Controls.Outputs.ChkBoxVDD, &m.Controls.Outputs.CheckBoxRun,
              &m.Controls.Limits.ChkBoxRunSHT, &m.Controls.Limits.CheckBoxCtrl})
            controls.push_back(c->name() + "=" + (c->checked() ? "1" : "0"));
        for (const kit::SpinEdit* s :
             {&m.Controls.Limits.SpinEditIn, &m.Controls.Limits.SpinEditOut, &m.Controls.Outputs.SpinEditVddTim,
              &m.Controls.Outputs.SpinEditRstTim, &m.Controls.Limits.SpinEditRTM, &m.Controls.Limits.SpinEditNum})
            controls.push_back(s->name() + "=" + s->text());
        for (const kit::RadioGroup* r :
             {&m.Controls.Chip.RadioGpVolt, &m.Controls.Chip.RadioGroupIF, &m.Controls.Outputs.RadioGrpRST})
            controls.push_back(r->name() + "=" + std::to_string(r->itemIndex()));
        views.push_back("status=" + m.Controls.Status.StatusBar1.panels().at(2).text);
        views.push_back("hexrows=" + std::to_string(m.FlashView.rows()));
        views.push_back("eep=" + m.Controls.Chip.lbEEPSize.caption());
    }
};

inline void ExpectSameSnapshot(const FormSnapshot& a, const FormSnapshot& b) {
    EXPECT_TRUE(a.flash == b.flash) << "Flash image changed";
    EXPECT_TRUE(a.data == b.data) << "data memory changed";
    EXPECT_TRUE(a.option == b.option) << "option bytes changed";
    EXPECT_TRUE(a.block == b.block) << "configuration changed";
    EXPECT_EQ(a.image.FlashSizeKB, b.image.FlashSizeKB);
    EXPECT_EQ(a.image.FlashStart, b.image.FlashStart);
    EXPECT_EQ(a.image.FlashEnd, b.image.FlashEnd);
    EXPECT_EQ(a.image.DataSize, b.image.DataSize);
    EXPECT_EQ(a.image.LoadStart, b.image.LoadStart);
    EXPECT_EQ(a.image.LoadEnd, b.image.LoadEnd);
    EXPECT_EQ(a.image.ImageLoaded, b.image.ImageLoaded);
    EXPECT_EQ(a.image.ChipSelected, b.image.ChipSelected);
    EXPECT_EQ(a.image.FileLoaded, b.image.FileLoaded);
    EXPECT_EQ(a.image.OtpPresent, b.image.OtpPresent);
    EXPECT_EQ(a.chipName, b.chipName);
    EXPECT_EQ(a.imageName, b.imageName);
    EXPECT_EQ(a.chipKind, b.chipKind);
    EXPECT_EQ(a.serialStarts, b.serialStarts);
    EXPECT_EQ(a.controls, b.controls);
    EXPECT_EQ(a.views, b.views);
}

}  // namespace testing_support
