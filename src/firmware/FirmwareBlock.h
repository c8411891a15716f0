#pragma once
// One firmware block on the wire: 1024 address units of the unit's program
// memory, 2048 image bytes, sent as 512 groups of four bytes. Of each image
// group g0 g1 g2 g3 the unit receives g0^k0, g1^k1, g2^k0 and k1; the fourth
// image byte has no storage in the unit and is not sent.
#include <cstddef>
#include <cstdint>

namespace firmware {

constexpr uint8_t kFirmwareBlockMarker = 0x0F;  // packet offset 5
constexpr uint16_t kFirmwareStart = 0x2000;     // unit address of the image's first byte
constexpr uint16_t kBlockAddressUnits = 1024;
constexpr size_t kBlockImageBytes = 2048;

// Block number of the block that starts at a unit address.
constexpr uint8_t FirmwareBlockNumber(uint16_t address) {
    return static_cast<uint8_t>((address - kFirmwareStart) / kBlockAddressUnits);
}

// Offset in the image of the first byte of the block at a unit address.
constexpr size_t FirmwareImageOffset(uint16_t address) { return 2u * static_cast<size_t>(address - kFirmwareStart); }

// image: 2048 bytes; data: the 2048 packet data bytes.
void ScrambleFirmwareBlock(const uint8_t* image, uint8_t blockNumber, uint8_t* data);

// Recovers the image bytes (the fourth byte of each group becomes 0).
// Returns false, leaving image untouched, when a group's fourth byte is not
// the block's second key byte: the block was scrambled for another number.
bool UnscrambleFirmwareBlock(const uint8_t* data, uint8_t blockNumber, uint8_t* image);

}  // namespace firmware
