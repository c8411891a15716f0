#pragma once
// The two 16-bit checksums of the image buffers and the address ranges they
// are taken over. The units receive both words in the chip parameter header,
// so the CRC variant is fixed: CRC-16/CCITT-FALSE (poly 0x1021, init 0xFFFF,
// no reflection, no final XOR). The additive checksum is the plain byte sum;
// every sum that is shown, sent or stored is its two's complement.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "image/ImageBuffers.h"

namespace image {

uint16_t Crc16CcittFalse(std::span<const uint8_t> bytes);
uint16_t ByteSum16(std::span<const uint8_t> bytes);

// (0x10000 - sum) mod 0x10000: the byte sum plus this word is 0.
constexpr uint16_t TwosComplement(uint16_t sum) { return static_cast<uint16_t>(0x10000u - sum); }

// Half-open span of buffer indices; empty when begin >= end.
struct IndexRange {
    size_t begin = 0;
    size_t end = 0;
    bool empty() const { return begin >= end; }
};

// The indices first..last (inclusive) that lie inside a buffer of `size`
// bytes. Indices are signed so that a range starting below 0 keeps its part
// inside the buffer; a reversed range is empty.
IndexRange ClipRange(int64_t first, int64_t last, size_t size);

// The library-style entry points: buffer, first index, last index
// (inclusive). Only the part inside the buffer is read; an empty range gives
// the CRC's initial value and a sum of 0.
uint16_t GetBrelkoCheckSum(std::span<const uint8_t> buffer, int64_t first, int64_t last);
uint16_t GetBinaryCheckSum(std::span<const uint8_t> buffer, int64_t first, int64_t last);

// Flash image indices of the addresses first..last (index 0 = FlashStart),
// clipped to the 4 MB image.
IndexRange FlashIndexRange(const ImageState& state, uint32_t first, uint32_t last);

// FlashCrc and FlashSum over the addresses first..last.
void UpdateFlashChecksums(const ImageBuffers& buffers, ImageState& state, uint32_t first, uint32_t last);
// DataCrc and DataSum over data-memory bytes 0..DataSize-1 (at most the 4096
// bytes the buffer holds).
void UpdateDataChecksums(const ImageBuffers& buffers, ImageState& state);
// The two's complement of the byte sum over the addresses first..last: the
// file checksum of the status bar (over LoadStart..LoadEnd).
uint16_t FlashRangeChecksum(const ImageBuffers& buffers, const ImageState& state, uint32_t first, uint32_t last);

// "0x%0.4x" as the log and status texts print words: at least four
// upper-case hex digits, more when the value needs them.
std::string Hex4(uint32_t value);
// "0x%0.8x": exactly eight upper-case hex digits for a 32-bit value.
std::string Hex8(uint32_t value);

// Status bar panels 0 and 1.
std::string FileChecksumPanelText(uint16_t checksum);  // "文件校验和：0x...."
std::string ChipChecksumPanelText(uint16_t checksum);  // "芯片校验和：0x...."

}  // namespace image
