/*
 * Compares a loaded file's address ranges with the chip's Flash range and works out how much of
 * the image a fresh load blanks.
 */
#include "image/ChipRange.h"

#include <algorithm>

#include "image/TextRecords.h"

namespace image {

size_t FreshFillLast(const ImageState& state) {
    const uint64_t flashLast = uint64_t{state.FlashEnd} - state.FlashStart;
    // A FlashEnd below FlashStart counts as an empty Flash, so the 256 KB minimum applies.
    // Example: Flash 0..0x7FFFF gives 0x7FFFF; Flash 0..0x1FFFF gives 0x3FFFF.
    const uint64_t last = std::max<uint64_t>(kFreshFillMinimumLast, state.FlashEnd >= state.FlashStart ? flashLast : 0);
    return static_cast<size_t>(std::min<uint64_t>(last, kFlashImageSize - 1));
}

ChipRangeSplit SplitAtFlash(const std::vector<AddressRange>& stored, uint64_t flashFirst, uint64_t flashLast) {
    ChipRangeSplit split;
    for (const AddressRange& r : stored) {
        // flashFirst - 1 is reached only when r.First < flashFirst, so it cannot underflow.
        // Example: range 0x100..0x2FF against Flash 0x200..0x27F gives outside 0x100..0x1FF,
        // inside 0x200..0x27F and outside 0x280..0x2FF.
        if (r.First < flashFirst) split.OutsideChip.push_back({r.First, std::min(r.Last, flashFirst - 1)});
        const uint64_t lo = std::max(r.First, flashFirst), hi = std::min(r.Last, flashLast);
        if (lo <= hi) split.Inside.push_back({lo, hi});
        if (r.Last > flashLast) split.OutsideChip.push_back({std::max(r.First, flashLast + 1), r.Last});
    }
    return split;
}

std::vector<AddressRange> FileDataRanges(const LoadResult& result) {
    std::vector<AddressRange> all = result.StoredRanges;
    all.insert(all.end(), result.Skipped.begin(), result.Skipped.end());
    return records::MergeRanges(std::move(all));
}

}  // namespace image
