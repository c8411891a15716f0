#pragma once
// The 64-byte chip parameter header most commands carry, read field by field
// the way a unit reads it.
#include <cstddef>
#include <cstdint>

namespace sim {

constexpr size_t kChipHeaderSize = 64;
constexpr uint32_t kMaxFlashKB = 4096;

struct ChipHeader {
    uint8_t BslBaudIndex = 0;
    uint8_t DeviceTag = 0;
    uint8_t ChipCode = 0;
    uint8_t TypeIndex = 0;
    uint8_t AutoDetect = 0;
    uint32_t FlashBytes = 0;
    uint16_t FlashSizeKB = 0;
    uint16_t SpareWordA = 0;
    uint16_t SpareWordB = 0;
    uint16_t DataSize = 0;
    uint16_t DataStartLow = 0;
    uint8_t LinkFlags = 0;
    uint8_t ChipFlags = 0;
    uint8_t OutputFlags = 0;
    uint8_t ChipMarker = 0;
    uint8_t BlankFlags = 0;
    uint8_t MemClassFlags = 0;
    uint32_t FlashStart = 0;
    uint8_t PowerOnDelay = 0;
    uint8_t PowerOffDelay = 0;
    uint16_t ChipInDelay = 0;
    uint16_t ChipOutDelay = 0;
    uint16_t FlashCrc = 0;
    uint16_t FlashSum = 0;
    uint16_t DataCrc = 0;
    uint16_t DataSum = 0;
    uint16_t OptionSumInv = 0;
    uint16_t OptionSum = 0;
    uint8_t ChipVariant = 0;
    uint8_t ProtectByte = 0;
    uint16_t RunTime = 0;
    // The read-at-address command puts its range over header bytes 48..53.
    uint32_t ReadAddress = 0;
    uint16_t ReadLength = 0;

    // Read protection asked for: a level (bits 0-1), or the family values 4 and 0x10.
    bool WantsReadProtection() const { return (ProtectByte & 0x17) != 0; }
    bool AutoDetectOn() const { return AutoDetect == 0x0F; }
    bool StopWhenNotBlank() const { return (BlankFlags & 0x01) != 0; }
    bool SerialBigEndian() const { return (LinkFlags & 0x20) != 0; }
};

ChipHeader ParseChipHeader(const uint8_t* header);

uint16_t ReadLe16(const uint8_t* p);
uint32_t ReadLe32(const uint8_t* p);

}  // namespace sim
