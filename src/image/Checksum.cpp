/*
 * Computes the CRC-16 and byte-sum checksums over index ranges of the image buffers and stores
 * them in ImageState. Address ranges become image indices through FlashIndexRange; ClipRange and
 * Slice then turn them into spans, so parts outside a buffer are dropped rather than read. Also
 * formats the hex texts of the log and status bar panels.
 */
#include "image/Checksum.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace image {

namespace {

// Builds the table at compile time: for each byte value, the CRC after shifting that byte through
// eight MSB-first steps of polynomial 0x1021. The main loop then needs one lookup per byte.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

std::span<const uint8_t> Slice(std::span<const uint8_t> buffer, IndexRange range) {
    // An empty range returns an empty span, so subspan is never called with begin past the
    // buffer's size.
    if (range.empty()) return {};
    return buffer.subspan(range.begin, range.end - range.begin);
}

}  // namespace

uint16_t Crc16CcittFalse(std::span<const uint8_t> bytes) {
    uint16_t crc = 0xFFFF;
    // The high byte of crc XORed with the input byte picks the table entry, and the low byte
    // shifts up to become the new high byte.
    for (uint8_t b : bytes) crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ b) & 0xFF]);
    return crc;
}

uint16_t ByteSum16(std::span<const uint8_t> bytes) {
    // Sum in 32 bits and fold once: a 4 MB range cannot overflow 32 bits.
    uint32_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    // The cast keeps the low 16 bits of the sum.
    return static_cast<uint16_t>(sum);
}

IndexRange ClipRange(int64_t first, int64_t last, size_t size) {
    if (last < first || size == 0) return {};
    // Example: first -5, last 10, size 8 gives begin 0 and end 8, which is indices 0..7.
    const int64_t begin = std::max<int64_t>(first, 0);
    const int64_t end = std::min<int64_t>(last, static_cast<int64_t>(size) - 1) + 1;
    // A first at or past the end makes begin >= end, which gives an empty range.
    if (begin >= end) return {};
    return {static_cast<size_t>(begin), static_cast<size_t>(end)};
}

uint16_t GetBrelkoCheckSum(std::span<const uint8_t> buffer, int64_t first, int64_t last) {
    return Crc16CcittFalse(Slice(buffer, ClipRange(first, last, buffer.size())));
}

uint16_t GetBinaryCheckSum(std::span<const uint8_t> buffer, int64_t first, int64_t last) {
    return ByteSum16(Slice(buffer, ClipRange(first, last, buffer.size())));
}

IndexRange FlashIndexRange(const ImageState& state, uint32_t first, uint32_t last) {
    const int64_t start = state.FlashStart;
    // Addresses below FlashStart become negative indices and are clipped away. Example: FlashStart
    // 0x1000, first 0xF00, last 0x10FF gives -0x100..0xFF, which becomes indices 0..0xFF.
    return ClipRange(int64_t{first} - start, int64_t{last} - start, kFlashImageSize);
}

namespace {

std::span<const uint8_t> FlashBytes(const ImageBuffers& buffers, const ImageState& state, uint32_t first,
                                    uint32_t last) {
    const std::span<const uint8_t> flash(buffers.Flash);
    IndexRange range = FlashIndexRange(state, first, last);
    // The range is also bounded by the Flash buffer's own size, in case it holds fewer bytes than
    // kFlashImageSize.
    range.end = std::min(range.end, flash.size());
    return Slice(flash, range);
}

}  // namespace

void UpdateFlashChecksums(const ImageBuffers& buffers, ImageState& state, uint32_t first, uint32_t last) {
    const std::span<const uint8_t> bytes = FlashBytes(buffers, state, first, last);
    state.FlashCrc = Crc16CcittFalse(bytes);
    state.FlashSum = TwosComplement(ByteSum16(bytes));
}

void UpdateDataChecksums(const ImageBuffers& buffers, ImageState& state) {
    const std::span<const uint8_t> data(buffers.Data);
    // A DataSize of 0 gives last -1, an empty range. DataCrc is then 0xFFFF and DataSum is
    // TwosComplement(0), which is 0.
    const int64_t last = int64_t{state.DataSize} - 1;
    state.DataCrc = GetBrelkoCheckSum(data, 0, last);
    state.DataSum = TwosComplement(GetBinaryCheckSum(data, 0, last));
}

uint16_t FlashRangeChecksum(const ImageBuffers& buffers, const ImageState& state, uint32_t first, uint32_t last) {
    return TwosComplement(ByteSum16(FlashBytes(buffers, state, first, last)));
}

std::string Hex4(uint32_t value) {
    char text[16];
    // %04X pads to at least four digits, and values above 0xFFFF print more.
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

std::string Hex8(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string FileChecksumPanelText(uint16_t checksum) { return "文件校验和：" + Hex4(checksum); }

std::string ChipChecksumPanelText(uint16_t checksum) { return "芯片校验和：" + Hex4(checksum); }

}  // namespace image
