/*
 * Converts between image buffers and project-file sections. The Flash section is filled from, or
 * written back to, the image modulo a 1 MB row span. The data section carries the OTP data memory
 * only when the chip has OTP, and it is limited by DataSize and by the buffer sizes.
 */
#include "image/ProjectImage.h"

#include <algorithm>

namespace image {

std::vector<uint8_t> FlashSection(std::span<const uint8_t> image, uint32_t size) {
    // Section bytes whose index within the 1 MB span lies past the image stay 0xFF. With a 256 KB
    // image and a 2 MB size, only g mod 1 MB below 256 KB is copied.
    std::vector<uint8_t> section(size, 0xFF);
    const size_t span = std::min<size_t>(image.size(), kProjectRowSpan);
    for (size_t g = 0; g < size; ++g) {
        const size_t index = g % kProjectRowSpan;
        if (index < span) section[g] = image[index];
    }
    return section;
}

void RestoreFlashSection(std::span<const uint8_t> section, std::span<uint8_t> image) {
    for (size_t g = 0; g < section.size(); ++g) {
        const size_t index = g % kProjectRowSpan;
        // Each 1 MB repeat writes the same image indices again, so the last repeat's bytes win.
        if (index < image.size()) image[index] = section[g];
    }
}

std::vector<uint8_t> StageDataMemory(const ImageBuffers& buffers, const ImageState& state) {
    if (!state.OtpPresent) return {};
    // The smallest of DataSize, the data buffer limit and the actual buffer length sets the count.
    const size_t n = std::min<size_t>({state.DataSize, kDataBufferSize, buffers.Data.size()});
    return {buffers.Data.begin(), buffers.Data.begin() + n};
}

void RestoreDataMemory(std::span<const uint8_t> section, uint16_t dataSize, std::span<uint8_t> buffer) {
    // Copies only the overlap of section, dataSize and buffer, leaving the rest of the buffer as
    // it was.
    const size_t n = std::min<size_t>({section.size(), dataSize, buffer.size()});
    std::copy_n(section.begin(), n, buffer.begin());
}

}  // namespace image
