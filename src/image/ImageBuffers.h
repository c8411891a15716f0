#pragma once
// The three buffers the units are programmed from, and the address state and
// checksums that go with them. One instance for the program, shared by all
// channels.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace image {

constexpr size_t kFlashImageSize = 4 * 1024 * 1024;
constexpr size_t kDataBufferSize = 4096;
constexpr size_t kOptionBufferSize = 256;
constexpr size_t kOptionBytesUsed = 128;

struct ImageBuffers {
    std::vector<uint8_t> Flash = std::vector<uint8_t>(kFlashImageSize, 0);  // index 0 = FlashStart
    std::vector<uint8_t> Data = std::vector<uint8_t>(kDataBufferSize, 0);
    std::vector<uint8_t> Option = std::vector<uint8_t>(kOptionBufferSize, 0);  // index 0 = 0x1FFFF800
};

struct ImageState {
    uint16_t FlashSizeKB = 128;
    uint32_t FlashStart = 0;
    uint32_t FlashEnd = 0;
    uint32_t FileStart = 0, FileEnd = 0;
    uint32_t LoadStart = 0, LoadEnd = 0;
    uint16_t DataSize = 0;
    uint32_t DataStart = 0;
    uint32_t DataEnd = 0;
    uint16_t FlashCrc = 0, FlashSum = 0;
    uint16_t DataCrc = 0, DataSum = 0;
    bool ImageLoaded = false;
    bool ChipSelected = false;
    bool FileLoaded = false;
    bool OtpPresent = false;
};

}  // namespace image
