/*
 * Lays out the 512-byte configuration block around an embedded chip header and reads it back.
 * Encode's order matters: all fields and the filler come first, then the packet check over 0..507,
 * then the byte sum over 0..509, which therefore includes the check. Decode skips the magic and
 * both checks.
 */
#include "records/ConfigBlock.h"

#include <algorithm>

#include "records/FieldText.h"
#include "records/LittleEndian.h"
#include "records/PacketCheck.h"

namespace records {

void EncodeConfigBlock(const ConfigBlock& c, std::span<uint8_t, kConfigBlockSize> block) {
    namespace at = config_block;
    std::span<uint8_t> b = block;
    // Clearing first keeps gaps such as 82..83, 85 and 90..111 at 0.
    std::fill(b.begin(), b.end(), 0);
    std::copy(std::begin(kConfigMagic), std::end(kConfigMagic), b.begin() + at::kMagic);
    // The compile-time subspan gives EncodeChipHeader exactly bytes 4..67.
    EncodeChipHeader(c.Chip, block.subspan<at::kHeader, kChipHeaderSize>());
    b[at::kSerialOn] = c.SerialOn;
    b[at::kSerialWidth] = c.SerialWidth;
    Put16(b, at::kSerialStep, c.SerialStep);
    Put32(b, at::kSerialAddress, c.SerialAddress);
    Put32(b, at::kSerialStart, c.SerialStart);
    Put16(b, at::kFlashSum, c.FlashSum);
    b[at::kLimitOn] = c.LimitOn;
    Put32(b, at::kProductionLimit, c.ProductionLimit);
    std::copy(c.OptionBytes.begin(), c.OptionBytes.end(), b.begin() + at::kOptionBytes);
    PutFieldText(b.subspan(at::kChipName, at::kChipNameSize), c.ChipName);
    PutFieldText(b.subspan(at::kProductText, at::kProductTextSize), c.ProductText);
    std::copy(c.Filler.begin(), c.Filler.end(), b.begin() + at::kRandomFill);
    // FrameChecksum's last index is inclusive, so kPacketCheck - 1 covers bytes 0..507.
    Put16(b, at::kPacketCheck, FrameChecksum(b.data(), 0, at::kPacketCheck - 1));
    uint16_t sum = 0;
    // The sum wraps at 16 bits; for example, 300 bytes of 0xFF sum to 76500, which is stored as
    // 10964.
    for (size_t i = 0; i < at::kByteSum; ++i) sum = static_cast<uint16_t>(sum + b[i]);
    Put16(b, at::kByteSum, sum);
}

ConfigBlock DecodeConfigBlock(std::span<const uint8_t, kConfigBlockSize> block) {
    namespace at = config_block;
    std::span<const uint8_t> b = block;
    ConfigBlock c;
    c.Chip = DecodeChipHeader(block.subspan<at::kHeader, kChipHeaderSize>());
    c.SerialOn = b[at::kSerialOn];
    c.SerialWidth = b[at::kSerialWidth];
    c.SerialStep = Get16(b, at::kSerialStep);
    c.SerialAddress = Get32(b, at::kSerialAddress);
    c.SerialStart = Get32(b, at::kSerialStart);
    c.FlashSum = Get16(b, at::kFlashSum);
    c.LimitOn = b[at::kLimitOn];
    c.ProductionLimit = Get32(b, at::kProductionLimit);
    std::copy_n(b.begin() + at::kOptionBytes, at::kOptionBytesSize, c.OptionBytes.begin());
    // A text ends at its first zero byte, so a field stored completely full still reads back
    // without a terminator.
    c.ChipName = FieldText(b.subspan(at::kChipName, at::kChipNameSize));
    c.ProductText = FieldText(b.subspan(at::kProductText, at::kProductTextSize));
    std::copy_n(b.begin() + at::kRandomFill, at::kRandomFillSize, c.Filler.begin());
    return c;
}

}  // namespace records
