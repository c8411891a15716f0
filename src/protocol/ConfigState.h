#pragma once
// The configuration state: every setting a unit receives besides the image,
// in the exact widths of the wire records. One instance, shared by all four
// channels; each channel keeps its own serial-number start value. The
// address and checksum fields live with the image state.
#include <cstdint>

namespace protocol {

// An on/off setting as the units read it.
inline constexpr uint8_t kSettingOn = 0x0F;
inline constexpr uint8_t kSettingOff = 0x00;

// Bits of ChipFlags.
inline constexpr uint8_t kChipFlag5Volt = 0x01;
inline constexpr uint8_t kChipFlagLevelBits = 0x03;        // cleared together for 3.3 V
inline constexpr uint8_t kChipFlagWriteProtection = 0x10;  // write OTP data or option/protection bytes

// Bits of LinkFlags.
inline constexpr uint8_t kLinkFlagBootLoader = 0x02;  // "Use BSL" instead of SWD
inline constexpr uint8_t kLinkFlagSerialBigEndian = 0x20;

// Bits of OutputFlags.
inline constexpr uint8_t kOutputPowerStaysOn = 0x30;  // power not switched off after programming
inline constexpr uint8_t kOutputStartChip = 0x04;
inline constexpr uint8_t kOutputRunThenShut = 0x80;

// Bits of BlankFlags.
inline constexpr uint8_t kBlankStopWhenNotBlank = 0x01;

// Series codes of ChipCode.
inline constexpr uint8_t kChipCodeHC32F46x = 0x30;
inline constexpr uint8_t kChipCodeHC32x17x = 0x40;  // and above: HC32x17x / HC32x19x

// ProtectByte values of the families without a protection dialog.
inline constexpr uint8_t kProtectReadOut = 0x10;
inline constexpr uint8_t kProtectReadOutX17x = 0x04;
inline constexpr uint8_t kProtectLevelBits = 0x03;  // HC32F46x: the dialog's level

// What the limit and the serial-number address hold when switched off.
inline constexpr uint32_t kNoProductionLimit = 0xFFFFFFFF;
inline constexpr uint32_t kNoSerialAddress = 0xFFFFFFFF;
inline constexpr uint8_t kSerialWidthBytes = 4;

// Time settings are sent in units of 10 ms, the chip detection ones in 30 ms.
inline constexpr int kTimeUnitMs = 10;
inline constexpr int kDetectUnitMs = 30;

struct ConfigState {
    uint8_t ChipCode = 0;
    uint8_t TypeIndex = 0;
    uint8_t DeviceTag = 0x1C;
    uint8_t BslBaudIndex = 0;
    uint8_t ChipVariant = 0;
    uint8_t ProtectByte = 0;
    uint8_t LinkFlags = 0x7C;
    uint8_t ChipFlags = 0;
    uint8_t PowerOnDelay = 0;
    uint8_t PowerOffDelay = 0;
    uint8_t OutputFlags = 0;
    uint8_t ChipMarker = 0x80;
    uint8_t BlankFlags = 0;
    uint8_t MemClassFlags = 0;
    uint8_t AutoDetect = 0;
    uint16_t SpareWordA = 0;
    uint16_t SpareWordB = 0;
    uint16_t RunTime = 0;
    uint16_t ChipInDelay = 0;
    uint16_t ChipOutDelay = 0;
    uint16_t OptionSum = 0;
    uint16_t OptionSumInv = 0;
    uint8_t LimitOn = 0;
    uint8_t SerialOn = 0;
    uint8_t SerialWidth = 0;
    uint16_t SerialStep = 0;
    uint32_t ProductionLimit = 0;
    uint32_t SerialAddress = 0x08001FF0;
    uint8_t RopEnable = 0;  // read by the channel engine; not in the records
    // The units' own numbering's first number (channel 1's serial start);
    // a download gives each unit its own share (UnitSerialNumbering).
    uint32_t SerialFirst = 0;
};

}  // namespace protocol
