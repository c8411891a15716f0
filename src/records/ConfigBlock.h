#pragma once
// The programming configuration block: 512 bytes a unit receives with a
// download and a project file stores, the chip parameter header inside it.
// Multi-byte fields are little-endian; the bytes no field names are 0.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "records/ChipHeader.h"

namespace records {

inline constexpr size_t kConfigBlockSize = 512;
inline constexpr uint8_t kConfigMagic[4] = {0x5A, 0x57, 0x4C, 0x50};  // "ZWLP"

// Offsets inside the programming configuration block.
namespace config_block {
inline constexpr size_t kMagic = 0;  // kConfigMagic
inline constexpr size_t kHeader = 4;
inline constexpr size_t kSerialOn = 68;
inline constexpr size_t kSerialWidth = 69;
inline constexpr size_t kSerialStep = 70;
inline constexpr size_t kSerialAddress = 72;
inline constexpr size_t kSerialStart = 76;  // the receiving channel's
inline constexpr size_t kFlashSum = 80;
inline constexpr size_t kLimitOn = 84;
inline constexpr size_t kProductionLimit = 86;
inline constexpr size_t kOptionBytes = 112;
inline constexpr size_t kOptionBytesSize = 128;  // option-byte buffer 0..127
inline constexpr size_t kChipName = 240;
inline constexpr size_t kChipNameSize = 16;
inline constexpr size_t kProductText = 256;
inline constexpr size_t kProductTextSize = 48;
inline constexpr size_t kRandomFill = 304;   // up to kPacketCheck
inline constexpr size_t kPacketCheck = 508;  // packet check over 0..507
inline constexpr size_t kByteSum = 510;      // 16-bit sum of 0..509
inline constexpr size_t kRandomFillSize = kPacketCheck - kRandomFill;
}  // namespace config_block

// Every field the block carries. The texts are UTF-8 here and GBK in the
// block; Filler holds the random bytes before the two checks.
struct ConfigBlock {
    ChipParameters Chip;
    uint8_t SerialOn = 0;
    uint8_t SerialWidth = 0;
    uint16_t SerialStep = 0;
    uint32_t SerialAddress = 0;
    uint32_t SerialStart = 0;  // the start value of the channel the block is for
    uint16_t FlashSum = 0;
    uint8_t LimitOn = 0;
    uint32_t ProductionLimit = 0;
    std::array<uint8_t, config_block::kOptionBytesSize> OptionBytes{};
    std::string ChipName;
    std::string ProductText;
    std::array<uint8_t, config_block::kRandomFillSize> Filler{};

    bool operator==(const ConfigBlock&) const = default;
};

// Writes all 512 bytes and seals them with the two checks. A text is stored
// as its GBK bytes cut to the field, an empty one as "?".
void EncodeConfigBlock(const ConfigBlock& config, std::span<uint8_t, kConfigBlockSize> block);

// Reads the fields. Nothing is checked: the magic and the checks are the
// units' business, and readers of project files have never looked at them.
ConfigBlock DecodeConfigBlock(std::span<const uint8_t, kConfigBlockSize> block);

}  // namespace records
