#pragma once
// The two wire records built from the configuration state: the chip
// parameter header most command packets carry, and the per-channel
// programming configuration block of the download and the project file.
// Pure functions of the state, the two texts, the channel's serial-number
// start value and a source of random filler bytes. Multi-byte fields are
// little-endian.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "image/ImageBuffers.h"
#include "protocol/ConfigState.h"

namespace protocol {

inline constexpr size_t kChipHeaderSize = 64;
inline constexpr size_t kConfigBlockSize = 512;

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

// Offsets inside the programming configuration block.
namespace config_block {
inline constexpr size_t kMagic = 0;  // "ZWLP"
inline constexpr size_t kHeader = 4;
inline constexpr size_t kSerialOn = 68;
inline constexpr size_t kSerialWidth = 69;
inline constexpr size_t kSerialStep = 70;
inline constexpr size_t kSerialAddress = 72;
inline constexpr size_t kSerialStart = 76;  // the receiving channel's
inline constexpr size_t kFlashSum = 80;
inline constexpr size_t kLimitOn = 84;
inline constexpr size_t kProductionLimit = 86;
inline constexpr size_t kOptionBytes = 112;  // image::kOptionBytesUsed bytes
inline constexpr size_t kChipName = 240;
inline constexpr size_t kChipNameSize = 16;
inline constexpr size_t kProductText = 256;
inline constexpr size_t kProductTextSize = 48;
inline constexpr size_t kRandomFill = 304;  // up to kPacketCheck
inline constexpr size_t kPacketCheck = 508;  // frame checksum over 0..507
inline constexpr size_t kByteSum = 510;      // 16-bit sum of 0..509
}  // namespace config_block

inline constexpr uint8_t kConfigMagic[4] = {0x5A, 0x57, 0x4C, 0x50};

// Uniform random bytes 0..254 for the records' filler.
using RandomByteSource = std::function<uint8_t()>;
// A fresh, independently seeded source.
RandomByteSource MakeRandomByteSource();

// The texts the block carries, as the window shows them (UTF-8); they are
// stored in GBK, cut to their field, and "?" when empty.
struct RecordTexts {
    std::string ChipName;     // MCUNameEdit
    std::string ProductText;  // ProductEdit: the loaded object file's name
};

// Everything the records are built from but the channel.
struct RecordSource {
    const ConfigState& Config;
    const image::ImageState& Image;
    const image::ImageBuffers& Buffers;  // the option bytes
    RecordTexts Texts;
};

void WriteChipHeader(const RecordSource& source, const RandomByteSource& random,
                     std::span<uint8_t, kChipHeaderSize> header);

// serialStart: the start value of the channel the block is for.
void BuildConfigBlock(const RecordSource& source, uint32_t serialStart, const RandomByteSource& random,
                      std::span<uint8_t, kConfigBlockSize> block);

// The checksum that names a download's configuration by its settings: the
// block as BuildConfigBlock makes it with serial start 0 and every filler
// byte 0 (the header's three random bytes included), then CRC-16/CCITT-FALSE
// over bytes 0..kRandomFill-1. The random filler, the per-channel serial
// start and the two check words are left out, so the same chip, image and
// settings always give the same value on every channel.
uint16_t JobConfigChecksum(const RecordSource& source);

struct OptionSums {
    uint16_t Sum = 0;
    uint16_t Inverse = 0;  // ones' complement of Sum
};
// The sum of option byte 0 and the odd option bytes 1..15.
OptionSums ComputeOptionSum(const image::ImageBuffers& buffers);

}  // namespace protocol
