#pragma once
// The status bar's checksum panels after a load or read-back: the texts
// image::LogImageSummary returns, put into panels 0 and 1.
#include <cstddef>

#include "image/ImageSummary.h"
#include "kit/Controls.h"

namespace app {

constexpr size_t kFileChecksumPanel = 0;
constexpr size_t kChipChecksumPanel = 1;

void ShowChecksumPanels(kit::StatusBar& statusBar, const image::ChecksumPanelTexts& texts);

// Logs the summary of first..last (image::LogImageSummary) and shows its
// checksum panels.
void ShowImageSummary(const image::ImageBuffers& buffers, image::ImageState& state, uint32_t first, uint32_t last,
                      const image::InfoLog& log, kit::StatusBar& statusBar);

}  // namespace app
