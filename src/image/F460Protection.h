#pragma once
// HC32F460 images carry their read-protection choice as marker words in the
// 16 bytes at image index 0x410. Loading such an image moves the choice into
// ProtectByte and blanks the markers, so the level travels in the option
// bytes and not as Flash data. The markers are the same byte strings the
// protection dialog writes into the option bytes.
#include <array>
#include <cstdint>
#include <span>

namespace image {

constexpr uint32_t kF460MarkerIndex = 0x410;
constexpr size_t kF460MarkerSize = 16;
constexpr std::array<uint8_t, 4> kF460Level1Marker{0x93, 0x98, 0x55, 0xDC};      // at 0x410
constexpr std::array<uint8_t, 4> kF460Level2Marker{0xBD, 0x99, 0x29, 0xB7};      // at 0x414
constexpr std::array<uint8_t, 4> kF460EncryptionMarker{0x75, 0x62, 0x11, 0x16};  // at 0x418

// Returns the protection byte the markers say (level 1 or 2 in bits 0-1,
// bit 7 for encryption) and sets the 16 marker bytes to 0xFF. An image
// shorter than the marker area is left alone and gives 0.
uint8_t TakeF460Protection(std::span<uint8_t> flash);

}  // namespace image
