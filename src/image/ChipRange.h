#pragma once
// An object file's data against the chosen chip's Flash: which part the
// chip gets, which part stays in the image without ever being programmed,
// and how much of the image a fresh load blanks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/ImageBuffers.h"
#include "image/ObjectFile.h"

namespace image {

// A fresh load blanks at least the first 256 KB of the image.
constexpr size_t kFreshFillMinimumLast = 0x3FFFF;

// The last image index a fresh load sets to 0xFF: the first 256 KB, or the
// chip's whole Flash when it is larger (bounded by the image's size).
size_t FreshFillLast(const ImageState& state);

struct ChipRangeSplit {
    std::vector<AddressRange> Inside;       // data the chip's Flash holds
    std::vector<AddressRange> OutsideChip;  // data in the image but outside the chip's Flash
};

// Splits merged, ascending address ranges at the chip's Flash range
// [flashFirst, flashLast].
ChipRangeSplit SplitAtFlash(const std::vector<AddressRange>& stored, uint64_t flashFirst, uint64_t flashLast);

// Every address of the file's data, in the image or not: the stored and the
// skipped ranges merged.
std::vector<AddressRange> FileDataRanges(const LoadResult& result);

}  // namespace image
