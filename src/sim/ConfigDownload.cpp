/*
 * Checks and decodes the 512-byte configuration block, and derives and applies the two-byte XOR
 * mask taken from the packet's parameter. CheckConfigBlock runs its tests in a fixed order and
 * reports the first one that fails, while ParseConfigBlock reads fields at fixed offsets with the
 * chip header at offset 4.
 */
#include "sim/ConfigDownload.h"

#include <cstring>

#include "protocol/Frame.h"

namespace sim {

namespace {

constexpr uint8_t kMagic[4] = {0x5A, 0x57, 0x4C, 0x50};  // "ZWLP"

// Stops at the first zero byte, or after width bytes when the field has no zero.
std::string FieldText(const uint8_t* field, size_t width) {
    size_t n = 0;
    while (n < width && field[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

}  // namespace

// Example: parameter 0x1234 gives even = (0x34 ^ 0x3A) | 0x80 = 0x8E and odd = (0x12 ^ 0xC5) |
// 0x80 = 0xD7. The top bit of both key bytes is always set.
ConfigKey ConfigScrambleKey(uint16_t parameter) {
    return {static_cast<uint8_t>(((parameter & 0xFF) ^ kConfigKeyLow) | 0x80),
            static_cast<uint8_t>(((parameter >> 8) ^ kConfigKeyHigh) | 0x80)};
}

void ApplyConfigKey(uint8_t* data, size_t count, ConfigKey key) {
    for (size_t i = 0; i < count; ++i) data[i] ^= (i % 2 == 0) ? key.even : key.odd;
}

BlockCheck CheckConfigBlock(const uint8_t* block) {
    if (std::memcmp(block, kMagic, sizeof kMagic) != 0) return BlockCheck::BadMagic;
    if (ReadLe16(block + 508) != protocol::FrameChecksum(block, 0, 507)) return BlockCheck::BadCheck;
    uint16_t sum = 0;
    // A 16-bit sum that wraps round, taken over bytes 0..509.
    for (size_t i = 0; i < 510; ++i) sum = static_cast<uint16_t>(sum + block[i]);
    if (ReadLe16(block + 510) != sum) return BlockCheck::BadSum;
    return BlockCheck::Ok;
}

ConfigBlock ParseConfigBlock(const uint8_t* b) {
    ConfigBlock c;
    c.Header = ParseChipHeader(b + 4);
    c.SerialOn = b[68];
    c.SerialWidth = b[69];
    c.SerialStep = ReadLe16(b + 70);
    c.SerialAddress = ReadLe32(b + 72);
    c.SerialStart = ReadLe32(b + 76);
    c.FlashSum = ReadLe16(b + 80);
    c.LimitOn = b[84];
    c.ProductionLimit = ReadLe32(b + 86);
    std::memcpy(c.OptionBytes.data(), b + 112, c.OptionBytes.size());
    c.ChipName = FieldText(b + 240, 16);
    c.ProductText = FieldText(b + 256, 48);
    return c;
}

}  // namespace sim
