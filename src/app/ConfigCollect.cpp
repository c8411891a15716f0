// Copying the window's settings into the configuration state, and the
// display of the serial numbers.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "app/MainForm.h"
#include "app/SerialTexts.h"
#include "kit/IntText.h"

namespace app {

namespace {

using namespace protocol;  // the flag constants of ConfigState.h

void SetBit(uint8_t& flags, uint8_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

uint8_t OnOff(bool on) { return on ? kSettingOn : kSettingOff; }

// A spin edit's value in the units its field counts (10 or 30 ms, or
// chips), clamped to the edit's bounds. The edit is corrected to the value
// sent, so what the window shows is what the units get; a value out of
// bounds (or no number) is the operator's slip and is logged as well.
// Without a log the edit is left alone (a comparison, not a command).
int64_t Sent(kit::SpinEdit& edit, int64_t unit, const char* name, const char* suffix,
             const std::function<void(const std::string&)>& log) {
    if (!log) return edit.value() / unit;
    const std::string typed = edit.text();
    const bool inBounds = kit::TryStrToInt64(typed) == edit.value();
    const int64_t units = edit.settle(unit);
    if (!inBounds) log(std::string(name) + ": \"" + typed + "\" corrected to " + edit.text() + suffix);
    return units;
}

// The HC32F46x protection levels 1 and 2 and up: the key bytes and the
// option-byte ranges each writes.
constexpr uint8_t kLevel1Key[] = {0x93, 0x98, 0x55, 0xDC};
constexpr size_t kLevel1KeyAt = 0;
constexpr uint8_t kLevel2Key[] = {0xBD, 0x99, 0x29, 0xB7};
constexpr size_t kLevel2KeyAt = 4;
constexpr size_t kLockFirst = 16, kLockMiddle = 28, kLockEnd = 40;

}  // namespace

// Runs in the order the units' firmware expects the settings to be taken.
// A number text that does not convert stops the collection at its step with
// kit::ConvertError: the earlier steps keep their new values, the later ones
// their old values, and the calling command sends nothing.
void MainForm::CollectConfig() { CollectSettings(State.Config, State.Buffers.Option.data(), true); }

// The same steps on any configuration; without apply nothing else changes
// (the channels' serial starts, the limit's check box, the file range).
void MainForm::CollectSettings(protocol::ConfigState& c, uint8_t* option, bool apply) {
    if (Controls.Chip.RadioGpVolt.itemIndex() == 1) c.ChipFlags |= kChipFlag5Volt;
    if (Controls.Chip.RadioGpVolt.itemIndex() == 0) c.ChipFlags &= ~kChipFlagLevelBits;
    SetBit(c.ChipFlags, kChipFlagWriteProtection, Controls.Chip.CheckBoxOTP.checked());
    c.RopEnable = Controls.Chip.ChkBoxEnROP.checked() ? 1 : 0;
    SetBit(c.LinkFlags, kLinkFlagBootLoader, Controls.Chip.RadioGroupIF.itemIndex() == 1);
    SetBit(c.LinkFlags, kLinkFlagSerialBigEndian, Controls.SerialNumbers.SNOrderChk.checked());
    c.BslBaudIndex = static_cast<uint8_t>(Controls.Chip.ComBoxBDR.itemIndex());
    c.AutoDetect = OnOff(Controls.Limits.ChkBoxAuto.checked());
    std::function<void(const std::string&)> log;
    if (apply) log = [this](const std::string& text) { AppendInfo(text); };
    c.ChipInDelay = static_cast<uint16_t>(Sent(Controls.Limits.SpinEditIn, kDetectUnitMs, "Chip-in delay", " ms", log));
    c.ChipOutDelay =
        static_cast<uint16_t>(Sent(Controls.Limits.SpinEditOut, kDetectUnitMs, "Chip-out delay", " ms", log));
    c.PowerOnDelay =
        static_cast<uint8_t>(Sent(Controls.Outputs.SpinEditVddTim, kTimeUnitMs, "Power-on delay", " ms", log));
    c.PowerOffDelay =
        static_cast<uint8_t>(Sent(Controls.Outputs.SpinEditRstTim, kTimeUnitMs, "Power-off delay", " ms", log));
    c.OutputFlags = Controls.Outputs.ChkBoxVDD.checked() ? 0 : kOutputPowerStaysOn;
    c.OutputFlags |= static_cast<uint8_t>(std::max(0, Controls.Outputs.RadioGrpRST.itemIndex()));
    if (Controls.Outputs.CheckBoxRun.checked()) c.OutputFlags |= kOutputStartChip;
    SetBit(c.BlankFlags, kBlankStopWhenNotBlank, Controls.Chip.ChkBoxBlkEr.checked());
    SetBit(c.OutputFlags, kOutputRunThenShut, Controls.Limits.ChkBoxRunSHT.checked());
    c.RunTime = static_cast<uint16_t>(Sent(Controls.Limits.SpinEditRTM, kTimeUnitMs, "Run time", " ms", log));
    c.LimitOn = OnOff(Controls.Limits.CheckBoxCtrl.checked());
    c.ProductionLimit = Controls.Limits.CheckBoxCtrl.checked()
                            ? static_cast<uint32_t>(Sent(Controls.Limits.SpinEditNum, 1, "Production limit", "", log))
                            : kNoProductionLimit;
    if (apply && c.ProductionLimit == 0)
        Controls.Limits.CheckBoxCtrl.setChecked(false);  // its handler turns the limit off
    c.SerialWidth = kSerialWidthBytes;
    c.SerialOn = OnOff(Controls.SerialNumbers.CheckBoxSN.checked());
    // The step field is 16 bits wide: a larger step is refused, never cut.
    c.SerialStep = static_cast<uint16_t>(
        FieldNumber(Controls.SerialNumbers.GainEdit.text(), FieldName(Controls.SerialNumbers.GainEdit), 0, 0xFFFF));
    if (Controls.SerialNumbers.CheckBoxSN.checked()) {
        for (protocol::Channel& ch : channels_) {
            const uint32_t start = SerialStartOf(ch.Number);
            if (apply) ch.SerialStart = start;
        }
        c.SerialAddress = SerialValue(Controls.SerialNumbers.AddrEdit);
        c.SerialFirst = SerialStartOf(protocol::ChannelNumber(1));
    } else {
        if (apply)
            for (protocol::Channel& ch : channels_) ch.SerialStart = 0;
        c.SerialAddress = kNoSerialAddress;
        c.SerialFirst = 0;
    }
    if (c.ChipCode < kChipCodeHC32F46x)
        c.ProtectByte = Controls.Chip.ChkBoxEnROP.checked() ? kProtectReadOut : 0;
    else
        ApplyChipProtection(c, option);
    if (!apply) return;
    State.Image.FileStart = State.Image.FlashStart;
    State.Image.FileEnd = State.Image.FlashEnd;
}

void MainForm::ApplyChipProtection(protocol::ConfigState& c, uint8_t* option) {
    if (c.ChipCode == kChipCodeHC32F46x) {  // the level chosen in the protection dialog
        const int level = c.ProtectByte & kProtectLevelBits;
        SetBit(c.ChipFlags, kChipFlagWriteProtection, level != 0);
        if (level == 1) {
            std::copy(std::begin(kLevel1Key), std::end(kLevel1Key), option + kLevel1KeyAt);
            std::fill(option + kLockFirst, option + kLockMiddle, 0xFF);
        } else if (level >= 2) {
            std::copy(std::begin(kLevel2Key), std::end(kLevel2Key), option + kLevel2KeyAt);
            std::fill(option + kLockFirst, option + kLockMiddle, 0x00);
            std::fill(option + kLockMiddle, option + kLockEnd, 0xFF);
        }
    } else if (c.ChipCode >= kChipCodeHC32x17x) {
        if (Controls.Chip.ChkBoxEnROP.checked()) c.ProtectByte = kProtectReadOutX17x;
        SetBit(c.ChipFlags, kChipFlagWriteProtection, Controls.Chip.ChkBoxEnROP.checked());
    }
}

void MainForm::UpdateOptionSum() {
    const protocol::OptionSums sums = protocol::ComputeOptionSum(State.Buffers);
    State.Config.OptionSum = sums.Sum;
    State.Config.OptionSumInv = sums.Inverse;
}

void MainForm::ChkBoxSNDPClick() {
    for (protocol::Channel& ch : channels_) {
        kit::Edit& edit = SerialEdit(ch.Number);
        if (edit.text().empty()) continue;  // one start: SNEdit1's
        edit.setText(SerialText(SerialValue(edit), Controls.SerialNumbers.ChkBoxSNDP.checked()));
    }
}

}  // namespace app
