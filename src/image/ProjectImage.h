#pragma once
// Moving the buffers into and out of a project file's sections.
//
// The Flash section numbers its 16-byte rows in 16 bits, as the hex view
// does: section byte g belongs to image index g mod 1 MB, so a Flash size
// above 1 MB repeats the image's first megabyte.
#include <cstdint>
#include <span>
#include <vector>

#include "image/ImageBuffers.h"

namespace image {

constexpr uint32_t kProjectRowSpan = 0x100000;  // 65,536 rows of 16 bytes

// The Flash section of `size` bytes taken from the image.
std::vector<uint8_t> FlashSection(std::span<const uint8_t> image, uint32_t size);

// Puts a Flash section back into the image (later repeats overwrite the
// first megabyte); image indices the section does not reach keep their bytes.
void RestoreFlashSection(std::span<const uint8_t> section, std::span<uint8_t> image);

// The data section a save writes: data-memory bytes 0..DataSize-1 when the
// chip's data memory is OTP memory, else nothing.
std::vector<uint8_t> StageDataMemory(const ImageBuffers& buffers, const ImageState& state);

// Data-memory bytes 0..dataSize-1 from a loaded data section; bytes the
// section does not hold (a shorter section, or none) keep their content.
void RestoreDataMemory(std::span<const uint8_t> section, uint16_t dataSize, std::span<uint8_t> buffer);

}  // namespace image
