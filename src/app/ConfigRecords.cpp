// Building the chip parameter header and the programming configuration block.
#include "app/ConfigRecords.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "app/MainForm.h"
#include "kit/Gbk.h"
#include "protocol/Frame.h"

namespace app {

namespace {

constexpr uint8_t kConfigMagic[] = {0x5A, 0x57, 0x4C, 0x50};  // "ZWLP"

// Little-endian: 0x1234 is stored as 0x34 then 0x12. put32 writes the low half first, so
// 0x08001FF0 becomes F0 1F 00 08.
void put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
    put16(at, static_cast<uint16_t>(value));
    put16(at + 2, static_cast<uint16_t>(value >> 16));
}

// A text field: the GBK bytes cut to the field, zero-filled; an empty text
// is stored as "?".
void putText(std::span<uint8_t> field, const std::string& utf8) {
    std::string bytes = kit::Utf8ToGbk(utf8);
    // The field is zero-filled first, so a short text leaves no old bytes. A longer text is cut
    // with no terminator: 60 bytes into a 48-byte field keeps the first 48.
    if (bytes.empty()) bytes.push_back('?');
    std::fill(field.begin(), field.end(), 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), field.size()), field.begin());
}

}  // namespace

std::function<uint8_t()> MakeRandomByteSource() {
    // The engine sits behind a shared pointer, so every copy of the returned function draws from
    // one sequence. Values run from 0 to 254 and are never 255.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 254)(*engine)); };
}

void MainForm::UpdateOptionSum() {
    const uint8_t* option = Buffers.Option.data();
    uint16_t sum = option[0];
    // The sum is option[0] plus the odd-indexed bytes 1, 3 and so on up to 15, wrapping at 16
    // bits. With all nine bytes at 0xFF: 9 × 255 = 0x08F7, and the inverse is 0xF708.
    for (int i = 1; i <= 15; i += 2) sum = static_cast<uint16_t>(sum + option[i]);
    Config.OptionSum = sum;
    Config.OptionSumInv = sum ^ 0xFFFF;
}

void MainForm::WriteChipHeader(std::span<uint8_t, kChipHeaderSize> header) {
    const ConfigState& c = Config;
    const image::ImageState& im = Image;
    uint8_t* h = header.data();
    // Cleared first, so the bytes no line below writes (0, 1, 8, 9, 12 to 15 and 28) go out as
    // zero.
    std::fill(header.begin(), header.end(), 0);
    h[2] = c.BslBaudIndex;
    h[3] = c.DeviceTag;
    h[4] = c.ChipCode;
    h[5] = c.TypeIndex;
    h[6] = RandomByte();
    h[7] = c.AutoDetect;
    h[10] = RandomByte();
    h[11] = RandomByte();
    // Widened before the multiply, so that 256 KB gives 262144 bytes instead of wrapping at 16
    // bits.
    put32(h + 16, uint32_t{im.FlashSizeKB} * 1024);
    put16(h + 20, im.FlashSizeKB);
    put16(h + 22, c.SpareWordA);
    put16(h + 24, c.SpareWordB);
    put16(h + 26, im.DataSize);
    h[29] = 1;
    // Only the low 16 bits of DataStart fit in this field.
    put16(h + 30, static_cast<uint16_t>(im.DataStart));
    h[32] = c.LinkFlags;
    h[33] = c.ChipFlags;
    h[34] = c.OutputFlags;
    h[35] = c.ChipMarker;
    h[36] = c.BlankFlags;
    h[37] = c.MemClassFlags;
    put32(h + 38, im.FlashStart);
    h[42] = c.PowerOnDelay;
    h[43] = c.PowerOffDelay;
    put16(h + 44, c.ChipInDelay);
    put16(h + 46, c.ChipOutDelay);
    put16(h + 48, im.FlashCrc);
    put16(h + 50, im.FlashSum);
    put16(h + 52, im.DataCrc);
    put16(h + 54, im.DataSum);
    put16(h + 56, c.OptionSumInv);
    put16(h + 58, c.OptionSum);
    h[60] = c.ChipVariant;
    h[61] = c.ProtectByte;
    put16(h + 62, c.RunTime);
}

void MainForm::BuildConfigBlock(int channel, std::span<uint8_t, kConfigBlockSize> block) {
    const ConfigState& c = Config;
    // Channels count from 1. at() throws std::out_of_range for any channel outside 1 to 4.
    const uint32_t serialStart = c.SerialStart.at(channel - 1);
    uint8_t* b = block.data();
    std::fill(block.begin(), block.end(), 0);
    std::copy(std::begin(kConfigMagic), std::end(kConfigMagic), b);
    // The header fills bytes 4 to 67, right after the magic. It clears only its own span, so the
    // magic survives.
    WriteChipHeader(block.subspan<kConfigHeaderOffset, kChipHeaderSize>());
    b[68] = c.SerialOn;
    b[69] = c.SerialWidth;
    put16(b + 70, c.SerialStep);
    put32(b + 72, c.SerialAddress);
    put32(b + 76, serialStart);
    put16(b + 80, Image.FlashSum);
    b[84] = c.LimitOn;
    put32(b + 86, c.ProductionLimit);
    std::copy_n(Buffers.Option.begin(), image::kOptionBytesUsed, b + 112);
    putText(block.subspan(240, 16), MCUNameEdit.text());
    putText(block.subspan(256, 48), ProductEdit.text());
    // The random filler is written before both checksums so that both cover it.
    for (size_t i = 304; i < 508; ++i) b[i] = RandomByte();
    // Computed first, from the bytes up to 507, because the additive sum below runs over bytes 0
    // to 509 and so includes this checksum.
    put16(b + 508, protocol::FrameChecksum(b, 0, 507));
    uint16_t sum = 0;
    for (size_t i = 0; i < 510; ++i) sum = static_cast<uint16_t>(sum + b[i]);
    put16(b + 510, sum);
}

}  // namespace app
