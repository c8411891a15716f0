#pragma once
// The serial number the PC writes into each chip when online serial numbers
// are on. Every channel's chip gets its own number, so the number goes into
// a copy of the image made for that chip (ChipImage); the shared image and
// its checksums stay those of the loaded file.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/ImageBuffers.h"

namespace image {

constexpr int kSerialNumberBytes = 4;
// Image rows are numbered in 16 bits, so only the low 20 bits of a serial
// byte's offset from FlashStart count: 0x08001FF0 on a chip at 0 lands at
// index 0x1FF0, and no typed address can reach outside the image.
constexpr uint32_t kSerialIndexMask = 0xFFFFF;

// Image indices of the four serial bytes at address, address + 1, ... .
std::array<uint32_t, kSerialNumberBytes> SerialNumberIndices(const ImageState& state, uint32_t address);

// Why the serial number (length bytes: four for a number, more for a list's
// values) cannot go to address on the chosen chip, or nothing when its
// bytes land wholly inside the chip's Flash, one after the other. The
// message names the address where the bytes would land.
std::optional<std::string> SerialAddressError(const ImageState& state, uint32_t address,
                                              size_t length = kSerialNumberBytes);
// The address where the first serial byte lands (FlashStart + its index).
uint32_t SerialLandingAddress(const ImageState& state, uint32_t address);

// The four bytes of value, most significant first when bigEndian.
std::array<uint8_t, kSerialNumberBytes> SerialNumberBytes(uint32_t value, bool bigEndian);

// One chip's Flash content: the shared image with that chip's serial number
// written in, and the Flash checksums of it over FileStart..FileEnd.
// What the chip gets at the serial address, and how records show it.
struct SerialValue {
    std::vector<uint8_t> Bytes;
    std::string Text;
};

struct ChipImage {
    std::vector<uint8_t> Flash;
    uint16_t FlashCrc = 0;
    uint16_t FlashSum = 0;
    SerialValue Serial;
};

// The image with the value's bytes written at address (SerialAddressError
// must have found nothing wrong with address and the value's length).
ChipImage MakeChipImage(const ImageBuffers& buffers, const ImageState& state, SerialValue value, uint32_t address);
// A number's four bytes, most significant first when bigEndian; the text
// is "0x%08X".
ChipImage MakeChipImage(const ImageBuffers& buffers, const ImageState& state, uint32_t value, uint32_t address,
                        bool bigEndian);

}  // namespace image
