#pragma once
// The address and checksum summary logged after every load and read-back,
// and the texts of the status bar's two checksum panels (set by
// app/LoadSummaryView).
#include <cstdint>
#include <string>

#include "image/ImageBuffers.h"
#include "image/InfoLog.h"

namespace image {

// The separator line between the summary's blocks (43 dots, no time stamp).
extern const char kSummarySeparator[];

// The texts of the file and chip checksum panels.
struct ChecksumPanelTexts {
    std::string file;
    std::string chip;
};

// Recomputes FlashCrc / FlashSum over the addresses first..last, logs the
// chip, data-memory and file ranges and the checksums, and returns the
// checksum panels' texts.
ChecksumPanelTexts LogImageSummary(const ImageBuffers& buffers, ImageState& state, uint32_t first, uint32_t last,
                                   const InfoLog& log);

}  // namespace image
