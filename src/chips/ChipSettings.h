#pragma once
// What choosing a chip sets, as plain values derived from the choice. The
// window's handlers copy them into the configuration state, the image state
// and the controls; nothing here touches a form.
//
// How the main window wires them (handler by handler):
//
// DevButtonClick:
//   1. chip-kind byte (stored by project files) := 4;
//   2. dialog.FormShow(); ui.runModal(dialog) -- the result is not examined,
//      dialog.onCommit has already stored a committed choice;
//   3. MCUNameEdit.setText(chip name) -- runs MCUNameEditChange when it changes;
//   4. lbFlashSize := FlashSizeCaption(FlashSizeKB)      ("%dK");
//   5. lbEEPSize   := DataSizeCaption(DataSize)          ("%dByte" or "NILL").
// dialog.onCommit(const ChipCommit& c): copy every field of c into the
//   configuration state (ChipCode, TypeIndex, DeviceTag, BslBaudIndex,
//   ChipVariant, ProtectByte, ChipFlags, BlankFlags), the image state
//   (FlashSizeKB, DataSize, OtpPresent, ChipSelected), the channel engine's
//   skip-erase flag, and keep c.ChipName as the chip name.
// MCUNameEditChange (only when ChipSelected; otherwise nothing):
//   1. read-back memory size := FlashSizeKB;
//   2. HexViewer row count := 1; ImageLoaded := false;
//   3. show ButtonOpt; hide and uncheck ChkBoxEnROP;
//   4. AppendInfo(ChipSelectedInfo(MCUNameEdit text));
//   5. ResetOptionBuffer(option buffer);
//   6. ApplyChipSettings (below);
//   7. LabelBDR and ComBoxBDR visible := RadioGroupIF.itemIndex() == 1;
//      ComBoxBDR item index := BslBaudIndex;
//   8. CheckBoxOTP and the menu items "Read OTP Memory", "Write OTP Memory",
//      "Save OTP Data to File", "Load OTP Data File" visible := OtpPresent;
//      uncheck CheckBoxOTP.
// ApplyChipSettings: s := DeriveChipSettings(MCUNameEdit text, ChipCode,
//   TypeIndex, FlashSizeKB) and copy s field by field, in the field order
//   below: LinkFlags &= ~s.LinkFlagsClear; ProgrammingInterface into
//   RadioGroupIF's item index, ProtectionSettable into ButtonOpt's and
//   InterfaceSelectable into RadioGroupIF's visibility, InterfaceVoltage into
//   RadioGpVolt's item index and InterfaceVoltageSelectable into its enabled
//   state, ReadProtectionOffered into ChkBoxEnROP's visibility, FlashSizeText
//   into lbFlashSize, BslBaudChoice into ComBoxBDR's item index, the rest into
//   the configuration and image state. The controls are set by their
//   setters, so RadioGroupIF's click handler runs as it does on any change.
// ButtonOptClick: only when ChipSelected and ChipCode == 0x30:
//   protection.FormShow(); ui.runModal(protection); otherwise nothing.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "chips/RamCode.h"

namespace chips {

inline constexpr uint8_t kDeviceTag = 0x1C;
inline constexpr uint8_t kChipMarker = 0x42;
inline constexpr uint8_t kSeriesCodeF46x = 0x30;
inline constexpr uint8_t kF002TypeBit = 0x80;
inline constexpr size_t kOptionBufferSize = 256;
inline constexpr size_t kOptionBytesUsed = 128;

// The values the selection dialog's OK stores, every time it is pressed.
struct ChipCommit {
    std::string ChipName;   // the edit's text, unchanged
    uint8_t ChipCode = 0;   // series code of the selected series
    uint8_t TypeIndex = 0;  // list index, plus 0x80 for HC32F002 names
    uint8_t DeviceTag = kDeviceTag;
    uint16_t FlashSizeKB = 0;
    uint8_t ChipFlags = 0;
    // Cleared by the commit; ApplyChipSettings sets them again when the
    // name changes.
    uint8_t BlankFlags = 0;
    uint8_t ProtectByte = 0;
    uint16_t DataSize = 0;
    bool OtpPresent = false;
    bool SkipErase = false;
    // Derived from the name here as well: a commit of the name already
    // shown does not re-run ApplyChipSettings, and the units must not be
    // told variant 0 for a chip of variant 4 or 2, nor baud index 0.
    uint8_t ChipVariant = 0;
    uint8_t BslBaudIndex = 0;
    bool ChipSelected = true;
};

// listIndex: the type's position in the selected series' list (0..).
ChipCommit CommitChip(std::string chipName, uint8_t chipCode, size_t listIndex);

// What ApplyChipSettings sets, in its order.
struct ChipSettings {
    uint8_t LinkFlagsClear = 0x0C;    // bits 2 and 3 of LinkFlags are cleared
    int ProgrammingInterface = 0;     // 0: SWD ("Use SWD"), 1: the boot loader ("Use BSL")
    bool ProtectionSettable = false;  // the protection dialog opens (HC32F46x)
    bool InterfaceSelectable = true;  // the operator may choose SWD or the boot loader
    int InterfaceVoltage = 0;         // 0: 3.3 V, 1: 5.0 V
    bool InterfaceVoltageSelectable = true;
    bool ReadProtectionOffered = true;  // read-out protection may be switched on
    std::string FlashSizeText;          // "%d KB."
    uint8_t ChipMarker = kChipMarker;
    uint8_t ProtectByte = 0;
    uint8_t BslBaudIndex = 2;
    int BslBaudChoice = 2;  // the boot loader's baud rate offered to the operator: = BslBaudIndex
    uint8_t MemClassFlags = 0;
    uint16_t SpareWordA = 0xFFFF;
    uint16_t SpareWordB = 0xFFFF;
    uint8_t ChipVariant = 0;
    uint32_t FlashStart = 0;
    uint32_t FlashEnd = 0;
    uint32_t FileStart = 0;
    uint32_t FileEnd = 0;
};

// chipName: the text of MCUNameEdit; chipCode, typeIndex, flashSizeKB: the
// committed fields (a project load restores them without the dialog).
ChipSettings DeriveChipSettings(std::string_view chipName, uint8_t chipCode, uint8_t typeIndex, uint16_t flashSizeKB);

// Name-prefix rules (first match wins, case-sensitive).
uint8_t BslBaudIndexForName(std::string_view chipName);
uint8_t ChipVariantForName(std::string_view chipName);
uint16_t SpareWordBForName(std::string_view chipName);
uint8_t MemClassFlagsFor(uint8_t chipCode, uint8_t typeIndex, uint16_t flashSizeKB);
uint8_t ChipFlagsFor(uint8_t chipCode, uint8_t typeIndex);

// Window texts.
std::string FlashSizeCaption(uint16_t flashSizeKB);    // "%dK", after the dialog
std::string FlashSizeKBCaption(uint16_t flashSizeKB);  // "%d KB.", ApplyChipSettings
std::string DataSizeCaption(uint16_t dataSize);        // "%dByte" or "NILL"
std::string ChipSelectedInfo(std::string_view chipName);

// Bytes 0..127 of the option-byte buffer := 0xFF; 128..255 are left alone.
void ResetOptionBuffer(std::span<uint8_t, kOptionBufferSize> option);

// The whole path of a first selection (or one that changes the name) through
// the button: the dialog's commit, MCUNameEditChange with ApplyChipSettings,
// and the captions DevButtonClick writes last. For the command line and for
// checking the rules as one table.
struct SelectionOutcome {
    ChipCommit commit;
    ChipSettings settings;
    uint16_t ReadBackSizeKB = 0;
    int HexViewerRowCount = 1;
    bool ImageLoaded = false;
    bool ChkBoxEnROPChecked = false;
    std::string InfoText;
    bool LabelBDRVisible = false;
    bool ComBoxBDRVisible = false;
    bool CheckBoxOTPVisible = false;
    bool CheckBoxOTPChecked = false;
    bool OtpMenuItemsVisible = false;
    std::string lbFlashSizeText;  // final: "%dK"
    std::string lbEEPSizeText;
    RamCode ramCode = RamCode::C;
    size_t ramCodeLength = 0;
};

SelectionOutcome DeriveSelection(ChipCommit commit);

}  // namespace chips
