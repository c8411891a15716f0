/*
 * Reads the HC32F460 protection markers from an image's Flash buffer into one protection byte and
 * then blanks the marker area.
 */
#include "image/F460Protection.h"

#include <algorithm>

namespace image {

namespace {

bool MarkerAt(std::span<const uint8_t> flash, uint32_t index, const std::array<uint8_t, 4>& marker) {
    return std::equal(marker.begin(), marker.end(), flash.begin() + index);
}

}  // namespace

uint8_t TakeF460Protection(std::span<uint8_t> flash) {
    if (flash.size() < kF460MarkerIndex + kF460MarkerSize) return 0;
    uint8_t protect = 0;
    // When both level markers are present, level 1 wins; the encryption marker sets bit 7
    // independently of the level.
    if (MarkerAt(flash, kF460MarkerIndex, kF460Level1Marker))
        protect = 1;
    else if (MarkerAt(flash, kF460MarkerIndex + 4, kF460Level2Marker))
        protect = 2;
    if (MarkerAt(flash, kF460MarkerIndex + 8, kF460EncryptionMarker)) protect |= 0x80;
    // All 16 marker bytes are blanked even when no marker matched.
    std::fill_n(flash.begin() + kF460MarkerIndex, kF460MarkerSize, uint8_t{0xFF});
    return protect;
}

}  // namespace image
