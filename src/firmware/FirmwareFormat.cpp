/*
 * Computes the file checksum and applies the image key declared in FirmwareFormat.h; one XOR pass
 * both scrambles and descrambles.
 */
#include "firmware/FirmwareFormat.h"

namespace firmware {

uint32_t FirmwareFileChecksum(const uint8_t* file, size_t storedImage) {
    uint32_t sum = 0;
    for (size_t i = 0; i < kUncheckedOffset; ++i) sum += file[i];
    const size_t end = ChecksumOffset(storedImage);
    // Bytes 8 and 9 are skipped, and the sum stops before the checksum field itself.
    for (size_t i = kUncheckedOffset + kUncheckedSize; i < end; ++i) sum += file[i];
    return sum;
}

void ApplyImageKey(uint8_t* image, size_t storedImage, const uint8_t* keyBlock) {
    size_t group = 0;
    for (size_t at = 0; at + 4 <= storedImage; at += 4, ++group) {
        // Key positions repeat every 1024 groups, e.g. group 1025 uses key bytes 4 and 5.
        const size_t q = 4 * (group % 1024);
        const uint8_t a = keyBlock[q];
        const uint8_t b = keyBlock[q + 1];
        image[at] ^= a;
        image[at + 1] ^= b;
        image[at + 2] ^= a;
        image[at + 3] ^= b;
    }
}

}  // namespace firmware
