#include "protocol/ConfigRecords.h"

#include <algorithm>
#include <array>
#include <memory>
#include <random>

#include "image/Checksum.h"
#include "kit/Gbk.h"
#include "protocol/Frame.h"

namespace protocol {

namespace {

void Put16(std::span<uint8_t> record, size_t at, uint16_t value) {
    record[at] = static_cast<uint8_t>(value);
    record[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::span<uint8_t> record, size_t at, uint32_t value) {
    Put16(record, at, static_cast<uint16_t>(value));
    Put16(record, at + 2, static_cast<uint16_t>(value >> 16));
}

// A text field: the GBK bytes cut to the field, zero-filled; an empty text
// is stored as "?".
void PutText(std::span<uint8_t> field, const std::string& utf8) {
    std::string bytes = kit::Utf8ToGbk(utf8);
    if (bytes.empty()) bytes.push_back('?');
    std::fill(field.begin(), field.end(), 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), field.size()), field.begin());
}

}  // namespace

RandomByteSource MakeRandomByteSource() {
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 254)(*engine)); };
}

OptionSums ComputeOptionSum(const image::ImageBuffers& buffers) {
    const std::vector<uint8_t>& option = buffers.Option;
    uint16_t sum = option[0];
    for (size_t i = 1; i <= 15; i += 2) sum = static_cast<uint16_t>(sum + option[i]);
    return {sum, static_cast<uint16_t>(sum ^ 0xFFFF)};
}

void WriteChipHeader(const RecordSource& source, const RandomByteSource& random,
                     std::span<uint8_t, kChipHeaderSize> header) {
    namespace at = chip_header;
    const ConfigState& c = source.Config;
    const image::ImageState& im = source.Image;
    std::span<uint8_t> h = header;
    std::fill(h.begin(), h.end(), 0);
    h[at::kBslBaudIndex] = c.BslBaudIndex;
    h[at::kDeviceTag] = c.DeviceTag;
    h[at::kChipCode] = c.ChipCode;
    h[at::kTypeIndex] = c.TypeIndex;
    h[at::kRandomByte] = random();
    h[at::kAutoDetect] = c.AutoDetect;
    h[at::kRandomPair] = random();
    h[at::kRandomPair + 1] = random();
    Put32(h, at::kFlashBytes, uint32_t{im.FlashSizeKB} * 1024);
    Put16(h, at::kFlashSizeKB, im.FlashSizeKB);
    Put16(h, at::kSpareWordA, c.SpareWordA);
    Put16(h, at::kSpareWordB, c.SpareWordB);
    Put16(h, at::kDataSize, im.DataSize);
    h[at::kOne] = 1;
    Put16(h, at::kDataStartLow, static_cast<uint16_t>(im.DataStart));
    h[at::kLinkFlags] = c.LinkFlags;
    h[at::kChipFlags] = c.ChipFlags;
    h[at::kOutputFlags] = c.OutputFlags;
    h[at::kChipMarker] = c.ChipMarker;
    h[at::kBlankFlags] = c.BlankFlags;
    h[at::kMemClassFlags] = c.MemClassFlags;
    Put32(h, at::kFlashStart, im.FlashStart);
    h[at::kPowerOnDelay] = c.PowerOnDelay;
    h[at::kPowerOffDelay] = c.PowerOffDelay;
    Put16(h, at::kChipInDelay, c.ChipInDelay);
    Put16(h, at::kChipOutDelay, c.ChipOutDelay);
    Put16(h, at::kFlashCrc, im.FlashCrc);
    Put16(h, at::kFlashSum, im.FlashSum);
    Put16(h, at::kDataCrc, im.DataCrc);
    Put16(h, at::kDataSum, im.DataSum);
    Put16(h, at::kOptionSumInv, c.OptionSumInv);
    Put16(h, at::kOptionSum, c.OptionSum);
    h[at::kChipVariant] = c.ChipVariant;
    h[at::kProtectByte] = c.ProtectByte;
    Put16(h, at::kRunTime, c.RunTime);
}

void BuildConfigBlock(const RecordSource& source, uint32_t serialStart, const RandomByteSource& random,
                      std::span<uint8_t, kConfigBlockSize> block) {
    namespace at = config_block;
    const ConfigState& c = source.Config;
    std::span<uint8_t> b = block;
    std::fill(b.begin(), b.end(), 0);
    std::copy(std::begin(kConfigMagic), std::end(kConfigMagic), b.begin() + at::kMagic);
    WriteChipHeader(source, random, block.subspan<at::kHeader, kChipHeaderSize>());
    b[at::kSerialOn] = c.SerialOn;
    b[at::kSerialWidth] = c.SerialWidth;
    Put16(b, at::kSerialStep, c.SerialStep);
    Put32(b, at::kSerialAddress, c.SerialAddress);
    Put32(b, at::kSerialStart, serialStart);
    Put16(b, at::kFlashSum, source.Image.FlashSum);
    b[at::kLimitOn] = c.LimitOn;
    Put32(b, at::kProductionLimit, c.ProductionLimit);
    std::copy_n(source.Buffers.Option.begin(), image::kOptionBytesUsed, b.begin() + at::kOptionBytes);
    PutText(b.subspan(at::kChipName, at::kChipNameSize), source.Texts.ChipName);
    PutText(b.subspan(at::kProductText, at::kProductTextSize), source.Texts.ProductText);
    for (size_t i = at::kRandomFill; i < at::kPacketCheck; ++i) b[i] = random();
    Put16(b, at::kPacketCheck, FrameChecksum(b.data(), 0, at::kPacketCheck - 1));
    uint16_t sum = 0;
    for (size_t i = 0; i < at::kByteSum; ++i) sum = static_cast<uint16_t>(sum + b[i]);
    Put16(b, at::kByteSum, sum);
}

uint16_t JobConfigChecksum(const RecordSource& source) {
    std::array<uint8_t, kConfigBlockSize> block{};
    const RandomByteSource zero = [] { return uint8_t{0}; };
    BuildConfigBlock(source, 0, zero, block);
    return image::Crc16CcittFalse(std::span<const uint8_t>(block.data(), config_block::kRandomFill));
}

}  // namespace protocol
