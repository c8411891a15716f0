// Choosing the chip type and, for the HC32F46x series, its protection: the
// dialog forms live beside this in app/, the rules in chips/, which also
// derives every value a choice implies; these handlers store the choice and
// set the window's controls.
#include "app/ChipSelection.h"

#include "chips/ChipSettings.h"

namespace app {

namespace {

std::string ItemText(const kit::RadioGroup& group, int index) {
    return index >= 0 && static_cast<size_t>(index) < group.items().size() ? group.items()[static_cast<size_t>(index)]
                                                                           : std::string("(none)");
}

}  // namespace

ChipSelection::ChipSelection(Parts parts)
    : OptSetFrm{{parts.state.Config.ProtectByte, parts.state.Config.ChipFlags,
                 std::span<uint8_t, chips::kOptionBufferSize>(parts.state.Buffers.Option.data(),
                                                              chips::kOptionBufferSize)}},
      p_(std::move(parts)) {
    ChipSelFm.onCommit = [this](const chips::ChipCommit& commit) { StoreChipCommit(commit); };
}

void ChipSelection::DevButtonClick() {
    if (p_.steps.RefusedWhileLocked(LockedAction::ChipChoice)) return;
    if (p_.steps.RefusedWhileBusy()) return;
    p_.state.ChipKind = protocol::kChipKindSelection;
    ChipSelFm.FormShow();
    // OK has stored the choice already (StoreChipCommit); the result tells nothing more.
    p_.ui.runModal(ChipSelFm);
    const int level = p_.chip.RadioGpVolt.itemIndex();
    // Before the first choice there is no name to show: the prompt stays.
    if (p_.state.Image.ChipSelected) p_.steps.ShowChipName();  // runs MCUNameEditChange on a new name
    // A new chip starts at the safe 3.3 V level; the operator must see that
    // a 5.0 V choice is gone.
    if (p_.chip.RadioGpVolt.itemIndex() != level)
        p_.log.Info("Interface level " + ItemText(p_.chip.RadioGpVolt, level) + " reset to " +
                    ItemText(p_.chip.RadioGpVolt, p_.chip.RadioGpVolt.itemIndex()) + " for the new chip");
    p_.chip.lbFlashSize.setCaption(chips::FlashSizeCaption(p_.state.Image.FlashSizeKB));
    p_.chip.lbEEPSize.setCaption(chips::DataSizeCaption(p_.state.Image.DataSize));
    p_.steps.NoteUnitsJob();
}

void ChipSelection::StoreChipCommit(const chips::ChipCommit& commit) {
    protocol::ConfigState& config = p_.state.Config;
    image::ImageState& image = p_.state.Image;
    config.BlankFlags = commit.BlankFlags;
    config.ChipVariant = commit.ChipVariant;
    image.DataSize = commit.DataSize;
    config.ProtectByte = commit.ProtectByte;
    config.BslBaudIndex = commit.BslBaudIndex;
    image.OtpPresent = commit.OtpPresent;
    image.ChipSelected = true;
    p_.state.ChipName = commit.ChipName;
    config.DeviceTag = commit.DeviceTag;
    config.TypeIndex = commit.TypeIndex;
    config.ChipCode = commit.ChipCode;
    image.FlashSizeKB = commit.FlashSizeKB;
    config.ChipFlags = commit.ChipFlags;
}

void ChipSelection::MCUNameEditChange() {
    if (!p_.state.Image.ChipSelected) return;
    p_.state.ReadBackSizeKB = p_.state.Image.FlashSizeKB;
    // A new chip discards the loaded image (its bytes stay in the buffer).
    p_.flashGrid.Clear();
    p_.state.Image.ImageLoaded = false;
    // They spoke of the image just discarded.
    p_.warnings.Clear(WarningSource::ImageOutsideChip);
    p_.warnings.Clear(WarningSource::ImageFromChip);
    p_.chip.ButtonOpt.setVisible(true);
    p_.chip.ChkBoxEnROP.setVisible(false);
    p_.chip.ChkBoxEnROP.setChecked(false);
    p_.log.Info(chips::ChipSelectedInfo(p_.state.ChipName));
    chips::ResetOptionBuffer(
        std::span<uint8_t, chips::kOptionBufferSize>(p_.state.Buffers.Option.data(), chips::kOptionBufferSize));
    ApplyChipSettings();
    const bool bootLoader = p_.chip.RadioGroupIF.itemIndex() == 1;
    p_.chip.LabelBDR.setVisible(bootLoader);
    p_.chip.ComBoxBDR.setVisible(bootLoader);
    p_.chip.ComBoxBDR.setItemIndex(p_.state.Config.BslBaudIndex);
    const bool otp = p_.state.Image.OtpPresent;
    p_.chip.CheckBoxOTP.setVisible(otp);
    for (kit::MenuItem* item : {&p_.menus.ReadOTPMemory1, &p_.menus.WriteOTPMemory1, &p_.menus.SaveOTPDatatoFile1,
                                &p_.menus.LoadOTPDataFile1})
        item->setVisible(otp);
    p_.chip.CheckBoxOTP.setChecked(false);
}

void ChipSelection::ApplyChipSettings() {
    protocol::ConfigState& config = p_.state.Config;
    image::ImageState& image = p_.state.Image;
    const chips::ChipSettings s =
        chips::DeriveChipSettings(p_.state.ChipName, config.ChipCode, config.TypeIndex, image.FlashSizeKB);
    config.LinkFlags = static_cast<uint8_t>(config.LinkFlags & ~s.LinkFlagsClear);
    p_.chip.RadioGroupIF.setItemIndex(s.ProgrammingInterface);
    p_.chip.ButtonOpt.setVisible(s.ProtectionSettable);
    p_.chip.RadioGroupIF.setVisible(s.InterfaceSelectable);
    p_.chip.RadioGpVolt.setItemIndex(s.InterfaceVoltage);
    p_.chip.RadioGpVolt.setEnabled(s.InterfaceVoltageSelectable);
    p_.chip.ChkBoxEnROP.setVisible(s.ReadProtectionOffered);
    p_.chip.lbFlashSize.setCaption(s.FlashSizeText);
    config.ChipMarker = s.ChipMarker;
    config.ProtectByte = s.ProtectByte;
    config.BslBaudIndex = s.BslBaudIndex;
    p_.chip.ComBoxBDR.setItemIndex(s.BslBaudChoice);
    config.MemClassFlags = s.MemClassFlags;
    config.SpareWordA = s.SpareWordA;
    config.SpareWordB = s.SpareWordB;
    config.ChipVariant = s.ChipVariant;
    image.FlashStart = s.FlashStart;
    image.FlashEnd = s.FlashEnd;
    image.FileStart = s.FileStart;
    image.FileEnd = s.FileEnd;
}

void ChipSelection::ButtonOptClick() {
    if (p_.steps.RefusedWhileLocked(LockedAction::Protection)) return;
    if (!p_.state.Image.ChipSelected || p_.state.Config.ChipCode != protocol::kChipCodeHC32F46x) return;
    OptSetFrm.FormShow();
    // OK has stored the choice already; the result tells nothing more.
    p_.ui.runModal(OptSetFrm);
}

}  // namespace app
