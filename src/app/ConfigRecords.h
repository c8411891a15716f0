#pragma once
// The two wire records built from the configuration state: the chip
// parameter header most command packets carry, and the per-channel
// programming configuration block of the download and the project file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace app {

constexpr size_t kChipHeaderSize = 64;
constexpr size_t kConfigBlockSize = 512;
// Where the header sits inside the block.
constexpr size_t kConfigHeaderOffset = 4;

// A fresh source of uniform random bytes 0..254.
std::function<uint8_t()> MakeRandomByteSource();

}  // namespace app
