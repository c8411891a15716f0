#pragma once
// Layout of the firmware file "RombexZOZ.RFW" and the pure transforms on it:
// the magic's mask, the header words' key, the image scramble and the file
// checksum. Writing and reading both build on these.
#include <cstddef>
#include <cstdint>

namespace firmware {

constexpr size_t kFirmwareBufferSize = 65536;  // the whole file must fit

constexpr char kFirmwareMagic[] = "RB2xFmWr";
constexpr size_t kMagicSize = 8;
constexpr uint8_t kMagicMask = 0xD2;
constexpr size_t kUncheckedOffset = 8;  // two bytes outside the checksum
constexpr size_t kUncheckedSize = 2;
constexpr size_t kVersionOffset = 10;
constexpr size_t kVersionSize = 22;
constexpr size_t kHeaderKeyOffset = 32;
constexpr size_t kEndOffset = 34;        // FirmwareEnd ^ key
constexpr size_t kReservedOffsetA = 36;  // reserved word ^ key
constexpr size_t kReservedOffsetB = 38;  // reserved word ^ key
constexpr size_t kLengthOffset = 40;     // FirmwareLength ^ key
constexpr size_t kTextFieldOffset = 42;
constexpr size_t kTextFieldSize = 64;
constexpr size_t kKeyAreaOffset = 106;
constexpr size_t kKeyAreaSize = 3240;  // the file's part of the key block
constexpr size_t kKeyBlockSize = 4096;
constexpr size_t kImageOffset = 3346;
constexpr size_t kFillerSize = 838;
constexpr size_t kChecksumSize = 4;

// A stored magic byte from a plain one and back; a zero byte stays zero.
constexpr uint8_t MaskMagicByte(uint8_t b) { return b ? static_cast<uint8_t>(b ^ kMagicMask) : 0; }

// Image bytes stored for a FirmwareLength: whole runs of four groups.
constexpr size_t StoredImageSize(uint16_t length) { return (static_cast<size_t>(length) + 15) & ~size_t{15}; }
constexpr size_t ChecksumOffset(size_t storedImage) { return kImageOffset + storedImage + kFillerSize; }
constexpr size_t FirmwareFileSize(size_t storedImage) { return ChecksumOffset(storedImage) + kChecksumSize; }

// 32-bit wrapping sum of file bytes 0..7 and 10..ChecksumOffset-1, as
// stored. The file must hold at least ChecksumOffset(storedImage) bytes.
uint32_t FirmwareFileChecksum(const uint8_t* file, size_t storedImage);

// Scrambles or descrambles (the same XOR) storedImage bytes in place: group
// j takes the key pair a, b at key block position 4 * (j mod 1024) and is
// combined with a, b, a, b. keyBlock holds kKeyBlockSize bytes; storedImage
// is a multiple of 16.
void ApplyImageKey(uint8_t* image, size_t storedImage, const uint8_t* keyBlock);

}  // namespace firmware
