#pragma once
// The programming configuration block as a project file carries it (the
// 512-byte block of channel 1), read back field by field. Offsets count from
// the block's first byte: the chip parameter header sits at offset 4, so a
// header field at h is found at 4 + h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace image {

constexpr size_t kProjectBlockSize = 512;
constexpr size_t kProjectBlockOptionOffset = 112;
constexpr size_t kProjectBlockOptionBytes = 128;

struct ProjectBlock {
    uint8_t BslBaudIndex = 0;  // [6]; a load does not restore it (the chip selection derives it)
    uint8_t DeviceTag = 0;     // [7]
    uint8_t ChipCode = 0;      // [8]
    uint8_t TypeIndex = 0;     // [9]
    uint8_t AutoDetect = 0;    // [11]
    uint32_t FlashBytes = 0;   // [20..23] Flash size in bytes; a load takes FlashSizeKB instead
    uint16_t FlashSizeKB = 0;  // [24..25]
    uint16_t SpareWordA = 0;   // [26..27]
    uint16_t SpareWordB = 0;   // [28..29]
    uint16_t DataSize = 0;     // [30..31]
    uint16_t DataStart = 0;    // [34..35], the low 16 bits of the address
    uint8_t LinkFlags = 0;     // [36]
    uint8_t ChipFlags = 0;     // [37]
    uint8_t OutputFlags = 0;   // [38]
    uint8_t ChipMarker = 0;    // [39]
    uint8_t BlankFlags = 0;    // [40]
    uint8_t MemClassFlags = 0; // [41]
    uint32_t FlashStart = 0;   // [42..45]
    uint8_t PowerOnDelay = 0;  // [46]
    uint8_t PowerOffDelay = 0; // [47]
    uint16_t ChipInDelay = 0;  // [48..49]
    uint16_t ChipOutDelay = 0; // [50..51]
    uint16_t FlashCrc = 0;     // [52..53]
    uint16_t FlashSum = 0;     // [54..55]
    uint16_t DataCrc = 0;      // [56..57]
    uint16_t DataSum = 0;      // [58..59]
    uint16_t OptionSumInv = 0; // [60..61]
    uint16_t OptionSum = 0;    // [62..63]
    uint8_t ChipVariant = 0;   // [64]
    uint8_t ProtectByte = 0;   // [65]
    uint16_t RunTime = 0;      // [66..67]
    uint8_t SerialOn = 0;      // [68]
    uint8_t SerialWidth = 0;   // [69]
    uint16_t SerialStep = 0;   // [70..71]
    uint32_t SerialAddress = 0;   // [72..75]
    uint32_t SerialStart1 = 0;    // [76..79], channel 1's start value
    uint8_t LimitOn = 0;          // [84]
    uint32_t ProductionLimit = 0; // [86..89]
    std::array<uint8_t, kProjectBlockOptionBytes> OptionBytes{};  // [112..239], option-byte buffer 0..127
    std::string ChipName;     // [240..255], UTF-8
    std::string ProductText;  // [256..303], UTF-8
};

// Reads the fields; nothing in the block is checked (its own checks are the
// units' business, and readers of project files have never looked at them).
ProjectBlock DecodeProjectBlock(std::span<const uint8_t, kProjectBlockSize> block);

}  // namespace image
