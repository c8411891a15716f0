// Choosing a chip through the button and the selection dialog, as an
// operator does, and what the window shows afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include "FormWithPorts.h"

namespace {

// Answers the next selection dialog as an operator typing name.
void ChooseNext(testing_support::ScriptedUi& ui, std::string name, size_t series) {
    // This runs when the form opens its next modal dialog: it casts the dialog to the selection
    // form, commits the typed name with its series, checks that it was accepted and returns the
    // ModalResult that commit left.
    ui.modalScript.push_back([name, series](kit::DialogModel& dialog) {
        auto& selection = dynamic_cast<app::THC32xChipSelFm&>(dialog);
        EXPECT_TRUE(app::CommitTypedName(selection, name, series));
        return selection.ModalResult;
    });
}

// Matches substrings because log lines carry a prefix before the message.
int CountLines(const std::vector<std::string>& log, const std::string& text) {
    return static_cast<int>(std::count_if(
        log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

}  // namespace

TEST(ChipHandlers, ChoosingAChipSetsStateAndControls) {
    testing_support::FormWithPorts f;
    auto& form = *f.form;
    // Item 1 is set beforehand so the test can see the selection reset it to 0 and log that reset
    // once.
    form.Controls.Chip.RadioGpVolt.setItemIndex(1);  // 5.0V, reset by every selection
    // The filler 0x11 shows which option bytes the selection rewrites: bytes 0..127 become 0xFF
    // and byte 128 is untouched.
    std::fill(form.State.Buffers.Option.begin(), form.State.Buffers.Option.end(), 0x11);

    ChooseNext(f.ui, "HC32F460PCTB", 4);
    form.Controls.Chip.DevButton.click();

    EXPECT_EQ(form.Controls.Chip.MCUNameEdit.text(), "HC32F460PCTB");
    EXPECT_EQ(form.Controls.Chip.lbFlashSize.caption(), "256K");
    EXPECT_EQ(form.Controls.Chip.lbEEPSize.caption(), "NILL");
    EXPECT_TRUE(form.Controls.Chip.ButtonOpt.visible());
    EXPECT_FALSE(form.Controls.Chip.RadioGroupIF.visible());
    EXPECT_EQ(form.Controls.Chip.RadioGpVolt.itemIndex(), 0);
    EXPECT_EQ(form.State.Config.ChipCode, 0x30);
    EXPECT_EQ(form.State.Config.TypeIndex, 3);
    EXPECT_EQ(form.State.Image.FlashSizeKB, 256);
    // 256 KB ends at 256 × 1024 − 1 = 0x3FFFF.
    EXPECT_EQ(form.State.Image.FlashEnd, 0x3FFFFu);
    EXPECT_EQ(form.State.ReadBackSizeKB, 256);
    EXPECT_EQ(form.State.ChipKind, 4);
    EXPECT_TRUE(form.State.Image.ChipSelected);
    EXPECT_EQ(form.State.Buffers.Option[0], 0xFF);
    EXPECT_EQ(form.State.Buffers.Option[127], 0xFF);
    EXPECT_EQ(form.State.Buffers.Option[128], 0x11);
    EXPECT_EQ(CountLines(f.Log(), "Chip \"HC32F460PCTB\" has been selected!"), 1);
    // The reset to 3.3 V is safe, but it undoes the operator's 5.0 V: said once.
    EXPECT_EQ(CountLines(f.Log(), "Interface level 5.0V reset to 3.3V for the new chip"), 1);

    // A chip of another series shows the interface choice instead.
    ChooseNext(f.ui, "HC32L110C4UA", 6);
    form.Controls.Chip.DevButton.click();
    EXPECT_EQ(form.Controls.Chip.lbFlashSize.caption(), "16K");
    EXPECT_FALSE(form.Controls.Chip.ButtonOpt.visible());
    EXPECT_TRUE(form.Controls.Chip.RadioGroupIF.visible());
    EXPECT_FALSE(form.Controls.Chip.LabelBDR.visible());
    EXPECT_EQ(form.State.Config.BslBaudIndex, 1);
    EXPECT_EQ(form.State.Config.SpareWordB, 0);
    // The level is already 3.3 V before the second selection, so no new reset line is logged and
    // the count stays 1.
    EXPECT_EQ(CountLines(f.Log(), "Interface level"), 1) << "3.3 V stays 3.3 V";
}

TEST(ChipHandlers, TheSameNameAgainKeepsTheViewAndLogsNothing) {
    testing_support::FormWithPorts f;
    auto& form = *f.form;
    ChooseNext(f.ui, "HC32F170LATA", 2);
    form.Controls.Chip.DevButton.click();
    // Set between two selections of the same name, so its surviving shows that a repeated choice
    // leaves the loaded image alone.
    form.State.Image.ImageLoaded = true;
    ChooseNext(f.ui, "HC32F170LATA", 2);
    form.Controls.Chip.DevButton.click();
    EXPECT_EQ(CountLines(f.Log(), "has been selected!"), 1);
    EXPECT_TRUE(form.State.Image.ImageLoaded);
    EXPECT_EQ(form.State.Config.ChipVariant, 4);
}

TEST(ChipHandlers, CancelBeforeAnyChoiceKeepsThePrompt) {
    testing_support::FormWithPorts f;
    const std::string prompt = f.form->Controls.Chip.MCUNameEdit.text();
    f.form->Controls.Chip.DevButton.click();  // no script: the dialog is cancelled
    EXPECT_EQ(f.form->Controls.Chip.MCUNameEdit.text(), prompt);
    EXPECT_FALSE(f.form->State.Image.ChipSelected);
}

TEST(ChipHandlers, ProtectionDialogOnlyForTheF46xSeries) {
    testing_support::FormWithPorts f;
    auto& form = *f.form;
    // Before any chip, and again for the L-series chip below, this opens no dialog, so only the
    // selection dialog is recorded.
    form.ButtonOptClick();  // no chip yet
    ChooseNext(f.ui, "HC32L136K8TA", 7);
    form.Controls.Chip.DevButton.click();
    form.ButtonOptClick();
    EXPECT_EQ(f.ui.texts("modal").size(), 1u);  // the selection dialog only

    ChooseNext(f.ui, "HC32F460PETB", 4);
    form.Controls.Chip.DevButton.click();
    f.ui.modalScript.push_back([](kit::DialogModel& dialog) {
        auto& protection = dynamic_cast<app::THC32xOptSetFrm&>(dialog);
        // The scripted choices (protection item 2 with encryption on) go through BitBtnOKClick,
        // and the checks below read the state that click wrote.
        protection.RadioGroupROP.setItemIndex(2);
        protection.ChkBoxEnCryp.setChecked(true);
        protection.BitBtnOKClick();
        return kit::ModalResult::Ok;
    });
    form.Controls.Chip.ButtonOpt.click();
    EXPECT_EQ(f.ui.texts("modal").back(), "THC32xOptSetFrm");
    EXPECT_EQ(form.State.Config.ProtectByte, 0x82);
    EXPECT_EQ(form.State.Config.ChipFlags & 0x30, 0x30);
    EXPECT_EQ(form.State.Buffers.Option[4], 0xBD);
}
