#pragma once
// The configuration state: every setting a unit receives besides the image,
// in the exact widths of the wire records. One instance, shared by all four
// channels. The address and checksum fields live with the image state.
#include <array>
#include <cstdint>

namespace app {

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
    std::array<uint32_t, 4> SerialStart{};  // channels 1..4
    uint8_t RopEnable = 0;                  // not in the records
};

}  // namespace app
