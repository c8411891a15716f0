/*
 * Turns the configuration, image state, buffers and texts into the records a unit receives: the
 * chip parameter header and the configuration block built around it. Both get fresh filler bytes
 * from a RandomByteSource, drawn in a fixed order. For the download, each channel's block gets its
 * own serial start and step. JobConfigChecksum builds the same block with zero filler and serial
 * start 0, so its checksum depends only on the configuration.
 */
#include "protocol/ConfigRecords.h"

#include <algorithm>
#include <array>
#include <memory>
#include <random>

#include "image/Checksum.h"

namespace protocol {

RandomByteSource MakeRandomByteSource() {
    // Seeded once, and the shared engine lets every copy of the returned function draw from one
    // sequence.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    // Draws lie in 0..254, so a filler byte is never 255.
    return [engine] { return static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 254)(*engine)); };
}

OptionSums ComputeOptionSum(const image::ImageBuffers& buffers) {
    const std::vector<uint8_t>& option = buffers.Option;
    // Needs at least 16 option bytes; it adds byte 0 and the odd bytes 1..15. For example, 0x10
    // plus eight bytes of 0x01 gives 0x18, and its inverse is 0xFFE7.
    uint16_t sum = option[0];
    for (size_t i = 1; i <= 15; i += 2) sum = static_cast<uint16_t>(sum + option[i]);
    return {sum, static_cast<uint16_t>(sum ^ 0xFFFF)};
}

records::ChipParameters ChipParametersOf(const RecordSource& source) {
    const ConfigState& c = source.Config;
    const image::ImageState& im = source.Image;
    records::ChipParameters p;
    p.BslBaudIndex = c.BslBaudIndex;
    p.DeviceTag = c.DeviceTag;
    p.ChipCode = c.ChipCode;
    p.TypeIndex = c.TypeIndex;
    p.AutoDetect = c.AutoDetect;
    // Widened before the multiply: 64 KB gives 65536, which a 16-bit product could not hold.
    p.FlashBytes = uint32_t{im.FlashSizeKB} * 1024;
    p.FlashSizeKB = im.FlashSizeKB;
    p.SpareWordA = c.SpareWordA;
    p.SpareWordB = c.SpareWordB;
    p.DataSize = im.DataSize;
    // Only the low 16 bits of DataStart are kept.
    p.DataStartLow = static_cast<uint16_t>(im.DataStart);
    p.LinkFlags = c.LinkFlags;
    p.ChipFlags = c.ChipFlags;
    p.OutputFlags = c.OutputFlags;
    p.ChipMarker = c.ChipMarker;
    p.BlankFlags = c.BlankFlags;
    p.MemClassFlags = c.MemClassFlags;
    p.FlashStart = im.FlashStart;
    p.PowerOnDelay = c.PowerOnDelay;
    p.PowerOffDelay = c.PowerOffDelay;
    p.ChipInDelay = c.ChipInDelay;
    p.ChipOutDelay = c.ChipOutDelay;
    p.FlashCrc = im.FlashCrc;
    p.FlashSum = im.FlashSum;
    p.DataCrc = im.DataCrc;
    p.DataSum = im.DataSum;
    p.OptionSumInv = c.OptionSumInv;
    p.OptionSum = c.OptionSum;
    p.ChipVariant = c.ChipVariant;
    p.ProtectByte = c.ProtectByte;
    p.RunTime = c.RunTime;
    return p;
}

records::ConfigBlock ConfigBlockOf(const RecordSource& source, uint32_t serialStart) {
    const ConfigState& c = source.Config;
    records::ConfigBlock b;
    b.Chip = ChipParametersOf(source);
    b.SerialOn = c.SerialOn;
    b.SerialWidth = c.SerialWidth;
    b.SerialStep = c.SerialStep;
    b.SerialAddress = c.SerialAddress;
    b.SerialStart = serialStart;
    b.FlashSum = source.Image.FlashSum;
    b.LimitOn = c.LimitOn;
    b.ProductionLimit = c.ProductionLimit;
    // Source.Buffers.Option must hold at least OptionBytes.size() bytes.
    std::copy_n(source.Buffers.Option.begin(), b.OptionBytes.size(), b.OptionBytes.begin());
    b.ChipName = source.Texts.ChipName;
    b.ProductText = source.Texts.ProductText;
    return b;
}

void WriteChipHeader(const RecordSource& source, const RandomByteSource& random,
                     std::span<uint8_t, kChipHeaderSize> header) {
    records::ChipParameters chip = ChipParametersOf(source);
    // Each header gets newly drawn filler, so two headers built from the same records differ in
    // those bytes.
    for (uint8_t& byte : chip.Filler) byte = random();
    records::EncodeChipHeader(chip, header);
}

void BuildConfigBlock(const RecordSource& source, uint32_t serialStart, const RandomByteSource& random,
                      std::span<uint8_t, kConfigBlockSize> block) {
    records::ConfigBlock config = ConfigBlockOf(source, serialStart);
    // The header's filler first, then the block's: the order the bytes are
    // drawn in.
    for (uint8_t& byte : config.Chip.Filler) byte = random();
    for (uint8_t& byte : config.Filler) byte = random();
    records::EncodeConfigBlock(config, block);
}

std::optional<UnitNumbering> UnitSerialNumbering(uint32_t first, uint16_t step, int channel) {
    // A step above kMaxUnitSerialStep gives no per-channel numbering, and BuildDownloadBlock then
    // gives every channel SerialFirst and the configured step.
    if (step > kMaxUnitSerialStep) return std::nullopt;
    // The channels interleave: with first 100 and step 2, channel 3 starts at 104 and counts by 8,
    // while channel 1 counts 100, 108, and so on.
    return UnitNumbering{first + static_cast<uint32_t>(channel - 1) * step, static_cast<uint16_t>(4 * step)};
}

void BuildDownloadBlock(const RecordSource& source, int channel, const RandomByteSource& random,
                        std::span<uint8_t, kConfigBlockSize> block) {
    const std::optional<UnitNumbering> own =
        UnitSerialNumbering(source.Config.SerialFirst, source.Config.SerialStep, channel);
    if (!own) return BuildConfigBlock(source, source.Config.SerialFirst, random, block);
    // A copy, so the shared configuration keeps its own step.
    ConfigState config = source.Config;
    config.SerialStep = own->Step;
    BuildConfigBlock({config, source.Image, source.Buffers, source.Texts}, own->Start, random, block);
}

uint16_t JobConfigChecksum(const RecordSource& source) {
    std::array<uint8_t, kConfigBlockSize> block{};
    // Zero filler and serial start 0 keep the checksum the same for the same configuration every
    // time it is built.
    const RandomByteSource zero = [] { return uint8_t{0}; };
    BuildConfigBlock(source, 0, zero, block);
    return image::Crc16CcittFalse(std::span<const uint8_t>(block.data(), records::config_block::kRandomFill));
}

}  // namespace protocol
