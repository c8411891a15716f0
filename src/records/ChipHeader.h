#pragma once
// The chip parameter header: 64 bytes that describe the chip and the job,
// carried by most command packets and inside the programming configuration
// block. Multi-byte fields are little-endian; the bytes no field names are 0,
// except byte 29, which is always 1.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace records {

inline constexpr size_t kChipHeaderSize = 64;

// Offsets inside the chip parameter header.
namespace chip_header {
inline constexpr size_t kBslBaudIndex = 2;
inline constexpr size_t kDeviceTag = 3;
inline constexpr size_t kChipCode = 4;
inline constexpr size_t kTypeIndex = 5;
inline constexpr size_t kRandomByte = 6;
inline constexpr size_t kAutoDetect = 7;
inline constexpr size_t kRandomPair = 10;  // two bytes
inline constexpr size_t kFlashBytes = 16;  // u32
inline constexpr size_t kFlashSizeKB = 20;
inline constexpr size_t kSpareWordA = 22;
inline constexpr size_t kSpareWordB = 24;
inline constexpr size_t kDataSize = 26;
inline constexpr size_t kOne = 29;  // always 1
inline constexpr size_t kDataStartLow = 30;
inline constexpr size_t kLinkFlags = 32;
inline constexpr size_t kChipFlags = 33;
inline constexpr size_t kOutputFlags = 34;
inline constexpr size_t kChipMarker = 35;
inline constexpr size_t kBlankFlags = 36;
inline constexpr size_t kMemClassFlags = 37;
inline constexpr size_t kFlashStart = 38;  // u32
inline constexpr size_t kPowerOnDelay = 42;
inline constexpr size_t kPowerOffDelay = 43;
inline constexpr size_t kChipInDelay = 44;
inline constexpr size_t kChipOutDelay = 46;
inline constexpr size_t kFlashCrc = 48;
inline constexpr size_t kFlashSum = 50;
inline constexpr size_t kDataCrc = 52;
inline constexpr size_t kDataSum = 54;
inline constexpr size_t kOptionSumInv = 56;
inline constexpr size_t kOptionSum = 58;
inline constexpr size_t kChipVariant = 60;
inline constexpr size_t kProtectByte = 61;
inline constexpr size_t kRunTime = 62;
}  // namespace chip_header

// Every field the header carries, at its width. Filler holds the three bytes
// drawn afresh for every packet (offsets 6, 10 and 11).
struct ChipParameters {
    uint8_t BslBaudIndex = 0;
    uint8_t DeviceTag = 0;
    uint8_t ChipCode = 0;
    uint8_t TypeIndex = 0;
    uint8_t AutoDetect = 0;
    uint32_t FlashBytes = 0;  // the Flash size in bytes: FlashSizeKB * 1024 as the front-end writes it
    uint16_t FlashSizeKB = 0;
    uint16_t SpareWordA = 0;
    uint16_t SpareWordB = 0;
    uint16_t DataSize = 0;
    uint16_t DataStartLow = 0;  // the low 16 bits of the data memory's address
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
    std::array<uint8_t, 3> Filler{};

    bool operator==(const ChipParameters&) const = default;
};

// Writes all 64 bytes.
void EncodeChipHeader(const ChipParameters& chip, std::span<uint8_t, kChipHeaderSize> header);
// Reads the fields; the constant bytes are not checked.
ChipParameters DecodeChipHeader(std::span<const uint8_t, kChipHeaderSize> header);

}  // namespace records
