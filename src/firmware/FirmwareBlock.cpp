/*
 * Converts one block between image and wire form with the key pair of its block number, group by
 * group, in both directions.
 */
#include "firmware/FirmwareBlock.h"

#include "firmware/BlockKey.h"

namespace firmware {

void ScrambleFirmwareBlock(const uint8_t* image, uint8_t blockNumber, uint8_t* data) {
    const BlockKey key = BlockKeyPair(blockNumber);
    for (size_t i = 0; i < kBlockImageBytes; i += 4) {
        data[i] = image[i] ^ key.k0;
        data[i + 1] = image[i + 1] ^ key.k1;
        data[i + 2] = image[i + 2] ^ key.k0;
        // The fourth byte carries the key itself, which lets the receiver check the block number.
        data[i + 3] = key.k1;
    }
}

bool UnscrambleFirmwareBlock(const uint8_t* data, uint8_t blockNumber, uint8_t* image) {
    const BlockKey key = BlockKeyPair(blockNumber);
    // Every group is checked before any byte of image is written, so a mismatch leaves image
    // unchanged.
    for (size_t i = 3; i < kBlockImageBytes; i += 4)
        if (data[i] != key.k1) return false;
    for (size_t i = 0; i < kBlockImageBytes; i += 4) {
        image[i] = data[i] ^ key.k0;
        image[i + 1] = data[i + 1] ^ key.k1;
        image[i + 2] = data[i + 2] ^ key.k0;
        image[i + 3] = 0;
    }
    return true;
}

}  // namespace firmware
