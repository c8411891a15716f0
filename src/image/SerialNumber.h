#pragma once
// The serial number the PC writes into the Flash image before programming,
// when online serial numbers are on.
#include <array>
#include <cstdint>

#include "image/HexView.h"
#include "image/ImageBuffers.h"
#include "image/InfoLog.h"

namespace image {

constexpr int kSerialNumberBytes = 4;
// Image rows are numbered in 16 bits, so only the low 20 bits of a serial
// byte's offset from FlashStart count: 0x08001FF0 on a chip at 0 lands at
// index 0x1FF0, and no typed address can reach outside the image.
constexpr uint32_t kSerialIndexMask = 0xFFFFF;

// Image indices of the four serial bytes at address, address + 1, ... .
std::array<uint32_t, kSerialNumberBytes> SerialNumberIndices(const ImageState& state, uint32_t address);

// Writes value at address (most significant byte first when bigEndian),
// recomputes FlashCrc / FlashSum over FileStart..FileEnd, redraws the view
// rows holding the written bytes and logs the new FlashSum.
void InsertSerialNumber(ImageBuffers& buffers, ImageState& state, uint32_t value, uint32_t address, bool bigEndian,
                        HexView& flashView, const InfoLog& log);

}  // namespace image
