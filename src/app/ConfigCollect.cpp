// Copying the window's settings into the configuration state; the serial
// numbers, which move on after each finished chip, and their display.
#include <algorithm>
#include <cstdio>

#include "app/MainForm.h"
#include "kit/IntText.h"

namespace app {

namespace {

void setBit(uint8_t& flags, uint8_t bit, bool on) {
    flags = on ? (flags | bit) : (flags & ~bit);
}

// Serial-number texts are read as 64-bit integers of which the low 32 bits count.
uint32_t serialValue(const kit::Edit& edit) { return static_cast<uint32_t>(kit::StrToInt64(edit.text())); }

std::string serialText(uint32_t value, bool decimal) {
    char text[16];
    std::snprintf(text, sizeof text, decimal ? "%u" : "0x%08X", value);
    return text;
}

}  // namespace

// Runs in the order the units' firmware expects the settings to be taken.
// A number text that does not convert stops the collection at its step with
// kit::ConvertError: the earlier steps keep their new values, the later ones
// their old values, and the calling command sends nothing.
void MainForm::CollectConfig() {
    ConfigState& c = Config;
    if (RadioGpVolt.itemIndex() == 1) c.ChipFlags |= 0x01;
    if (RadioGpVolt.itemIndex() == 0) c.ChipFlags &= ~0x03;
    setBit(c.ChipFlags, 0x10, CheckBoxOTP.checked());
    c.RopEnable = ChkBoxEnROP.checked() ? 1 : 0;
    setBit(c.LinkFlags, 0x02, RadioGroupIF.itemIndex() == 1);
    setBit(c.LinkFlags, 0x20, SNOrderChk.checked());
    c.BslBaudIndex = static_cast<uint8_t>(ComBoxBDR.itemIndex());
    c.AutoDetect = ChkBoxAuto.checked() ? 0x0F : 0;
    c.ChipInDelay = static_cast<uint16_t>(SpinEditIn.value() / 30);
    c.ChipOutDelay = static_cast<uint16_t>(SpinEditOut.value() / 30);
    c.PowerOnDelay = static_cast<uint8_t>(SpinEditVddTim.value() / 10);
    c.PowerOffDelay = static_cast<uint8_t>(SpinEditRstTim.value() / 10);
    c.OutputFlags = ChkBoxVDD.checked() ? 0 : 0x30;
    c.OutputFlags |= static_cast<uint8_t>(std::max(0, RadioGrpRST.itemIndex()));
    if (CheckBoxRun.checked()) c.OutputFlags |= 0x04;
    setBit(c.BlankFlags, 0x01, ChkBoxBlkEr.checked());
    setBit(c.OutputFlags, 0x80, ChkBoxRunSHT.checked());
    c.RunTime = static_cast<uint16_t>(SpinEditRTM.value() / 10);
    c.LimitOn = CheckBoxCtrl.checked() ? 0x0F : 0;
    c.ProductionLimit = CheckBoxCtrl.checked() ? static_cast<uint32_t>(SpinEditNum.value()) : 0xFFFFFFFF;
    if (c.ProductionLimit == 0) CheckBoxCtrl.setChecked(false);  // its handler turns the limit off
    c.SerialWidth = 4;
    c.SerialOn = CheckBoxSN.checked() ? 0x0F : 0;
    c.SerialStep = static_cast<uint16_t>(kit::StrToInt(GainEdit.text()));
    if (CheckBoxSN.checked()) {
        kit::Edit* edits[] = {&SNEdit1, &SNEdit2, &SNEdit3, &SNEdit4};
        for (size_t i = 0; i < c.SerialStart.size(); ++i) c.SerialStart[i] = serialValue(*edits[i]);
        c.SerialAddress = serialValue(AddrEdit);
    } else {
        c.SerialStart.fill(0);
        c.SerialAddress = 0xFFFFFFFF;
    }
    if (c.ChipCode < 0x30)
        c.ProtectByte = ChkBoxEnROP.checked() ? 0x10 : 0;
    else
        ApplyChipProtection();
    Image.FileStart = Image.FlashStart;
    Image.FileEnd = Image.FlashEnd;
}

void MainForm::ApplyChipProtection() {
    ConfigState& c = Config;
    uint8_t* option = Buffers.Option.data();
    if (c.ChipCode == 0x30) {  // HC32F46x: the level chosen in the protection dialog
        const int level = c.ProtectByte & 3;
        setBit(c.ChipFlags, 0x10, level != 0);
        if (level == 1) {
            const uint8_t key[] = {0x93, 0x98, 0x55, 0xDC};
            std::copy(std::begin(key), std::end(key), option);
            std::fill(option + 16, option + 28, 0xFF);
        } else if (level >= 2) {
            const uint8_t key[] = {0xBD, 0x99, 0x29, 0xB7};
            std::copy(std::begin(key), std::end(key), option + 4);
            std::fill(option + 16, option + 28, 0x00);
            std::fill(option + 28, option + 40, 0xFF);
        }
    } else if (c.ChipCode >= 0x40) {  // HC32x17x / HC32x19x
        if (ChkBoxEnROP.checked()) c.ProtectByte = 4;
        setBit(c.ChipFlags, 0x10, ChkBoxEnROP.checked());
    }
}

void MainForm::AdvanceSerials() {
    if (!ChkBoxPCSN.checked() || !CheckBoxSN.checked()) return;
    kit::Edit* edits[] = {&SNEdit1, &SNEdit2, &SNEdit3, &SNEdit4};
    for (size_t i = 0; i < Config.SerialStart.size(); ++i) {
        Config.SerialStart[i] += Config.SerialStep;
        edits[i]->setText(serialText(Config.SerialStart[i], ChkBoxSNDP.checked()));
    }
}

void MainForm::ChkBoxSNDPClick() {
    for (kit::Edit* edit : {&SNEdit1, &SNEdit2, &SNEdit3, &SNEdit4})
        edit->setText(serialText(serialValue(*edit), ChkBoxSNDP.checked()));
}

}  // namespace app
