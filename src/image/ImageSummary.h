#pragma once
// The address and checksum summary logged after every load and read-back,
// and the two checksum panels of the status bar.
#include <cstdint>
#include <string>

#include "image/ImageBuffers.h"
#include "image/InfoLog.h"
#include "kit/Controls.h"

namespace image {

// The separator line between the summary's blocks (43 dots, no time stamp).
extern const char kSummarySeparator[];

// Status bar panels the summary writes.
constexpr size_t kFileChecksumPanel = 0;
constexpr size_t kChipChecksumPanel = 1;

// Recomputes FlashCrc / FlashSum over the addresses first..last, logs the
// chip, data-memory and file ranges and the checksums, and sets panels 0
// (file checksum) and 1 (chip checksum).
void ShowImageSummary(const ImageBuffers& buffers, ImageState& state, uint32_t first, uint32_t last,
                      const InfoLog& log, kit::StatusBar& statusBar);

}  // namespace image
