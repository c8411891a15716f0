// Choosing the chip type and, for the HC32F46x series, its protection: the
// dialogs' models live in chips/, which also derives every value a choice
// implies; these handlers store the choice and set the window's controls.
#include "app/MainForm.h"
#include "chips/ChipSettings.h"

namespace app {

namespace {

std::string ItemText(const kit::RadioGroup& group, int index) {
    return index >= 0 && static_cast<size_t>(index) < group.items().size() ? group.items()[static_cast<size_t>(index)]
                                                                           : std::string("(none)");
}

}  // namespace

image::InfoLog MainForm::Log() {
    return {[this](const std::string& text) { AppendInfo(text); },
            [this](const std::string& text) { AppendPlain(text); }};
}

void MainForm::DevButtonClick() {
    if (RefusedWhileLocked(LockedAction::ChipChoice)) return;
    if (RefusedWhileBusy()) return;
    State.ChipKind = protocol::kChipKindSelection;
    ChipSelFm.FormShow();
    // OK has stored the choice already (StoreChipCommit); the result tells nothing more.
    Ui().runModal(ChipSelFm);
    const int level = Controls.Chip.RadioGpVolt.itemIndex();
    // Before the first choice there is no name to show: the prompt stays.
    if (State.Image.ChipSelected) ShowChipName();  // runs MCUNameEditChange on a new name
    // A new chip starts at the safe 3.3 V level; the operator must see that
    // a 5.0 V choice is gone.
    if (Controls.Chip.RadioGpVolt.itemIndex() != level)
        AppendInfo("Interface level " + ItemText(Controls.Chip.RadioGpVolt, level) + " reset to " +
                   ItemText(Controls.Chip.RadioGpVolt, Controls.Chip.RadioGpVolt.itemIndex()) + " for the new chip");
    Controls.Chip.lbFlashSize.setCaption(chips::FlashSizeCaption(State.Image.FlashSizeKB));
    Controls.Chip.lbEEPSize.setCaption(chips::DataSizeCaption(State.Image.DataSize));
    NoteUnitsJob();
}

void MainForm::StoreChipCommit(const chips::ChipCommit& commit) {
    protocol::ConfigState& config = State.Config;
    image::ImageState& image = State.Image;
    config.BlankFlags = commit.BlankFlags;
    config.ChipVariant = commit.ChipVariant;
    image.DataSize = commit.DataSize;
    config.ProtectByte = commit.ProtectByte;
    config.BslBaudIndex = commit.BslBaudIndex;
    image.OtpPresent = commit.OtpPresent;
    image.ChipSelected = true;
    State.ChipName = commit.ChipName;
    config.DeviceTag = commit.DeviceTag;
    config.TypeIndex = commit.TypeIndex;
    config.ChipCode = commit.ChipCode;
    image.FlashSizeKB = commit.FlashSizeKB;
    config.ChipFlags = commit.ChipFlags;
}

void MainForm::MCUNameEditChange() {
    if (!State.Image.ChipSelected) return;
    State.ReadBackSizeKB = State.Image.FlashSizeKB;
    // A new chip discards the loaded image (its bytes stay in the buffer).
    FlashGrid.Clear();
    State.Image.ImageLoaded = false;
    // They spoke of the image just discarded.
    Warnings.Clear(WarningSource::ImageOutsideChip);
    Warnings.Clear(WarningSource::ImageFromChip);
    Controls.Chip.ButtonOpt.setVisible(true);
    Controls.Chip.ChkBoxEnROP.setVisible(false);
    Controls.Chip.ChkBoxEnROP.setChecked(false);
    AppendInfo(chips::ChipSelectedInfo(State.ChipName));
    chips::ResetOptionBuffer(
        std::span<uint8_t, chips::kOptionBufferSize>(State.Buffers.Option.data(), chips::kOptionBufferSize));
    ApplyChipSettings();
    const bool bootLoader = Controls.Chip.RadioGroupIF.itemIndex() == 1;
    Controls.Chip.LabelBDR.setVisible(bootLoader);
    Controls.Chip.ComBoxBDR.setVisible(bootLoader);
    Controls.Chip.ComBoxBDR.setItemIndex(State.Config.BslBaudIndex);
    const bool otp = State.Image.OtpPresent;
    Controls.Chip.CheckBoxOTP.setVisible(otp);
    for (kit::MenuItem* item : {&Controls.Menus.ReadOTPMemory1, &Controls.Menus.WriteOTPMemory1,
                                &Controls.Menus.SaveOTPDatatoFile1, &Controls.Menus.LoadOTPDataFile1})
        item->setVisible(otp);
    Controls.Chip.CheckBoxOTP.setChecked(false);
}

void MainForm::ApplyChipSettings() {
    protocol::ConfigState& config = State.Config;
    image::ImageState& image = State.Image;
    const chips::ChipSettings s =
        chips::DeriveChipSettings(State.ChipName, config.ChipCode, config.TypeIndex, image.FlashSizeKB);
    config.LinkFlags = static_cast<uint8_t>(config.LinkFlags & ~s.LinkFlagsClear);
    Controls.Chip.RadioGroupIF.setItemIndex(s.ProgrammingInterface);
    Controls.Chip.ButtonOpt.setVisible(s.ProtectionSettable);
    Controls.Chip.RadioGroupIF.setVisible(s.InterfaceSelectable);
    Controls.Chip.RadioGpVolt.setItemIndex(s.InterfaceVoltage);
    Controls.Chip.RadioGpVolt.setEnabled(s.InterfaceVoltageSelectable);
    Controls.Chip.ChkBoxEnROP.setVisible(s.ReadProtectionOffered);
    Controls.Chip.lbFlashSize.setCaption(s.FlashSizeText);
    config.ChipMarker = s.ChipMarker;
    config.ProtectByte = s.ProtectByte;
    config.BslBaudIndex = s.BslBaudIndex;
    Controls.Chip.ComBoxBDR.setItemIndex(s.BslBaudChoice);
    config.MemClassFlags = s.MemClassFlags;
    config.SpareWordA = s.SpareWordA;
    config.SpareWordB = s.SpareWordB;
    config.ChipVariant = s.ChipVariant;
    image.FlashStart = s.FlashStart;
    image.FlashEnd = s.FlashEnd;
    image.FileStart = s.FileStart;
    image.FileEnd = s.FileEnd;
}

void MainForm::ButtonOptClick() {
    if (RefusedWhileLocked(LockedAction::Protection)) return;
    if (!State.Image.ChipSelected || State.Config.ChipCode != protocol::kChipCodeHC32F46x) return;
    OptSetFrm.FormShow();
    // OK has stored the choice already; the result tells nothing more.
    Ui().runModal(OptSetFrm);
}

}  // namespace app
