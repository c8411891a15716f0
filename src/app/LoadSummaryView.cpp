/*
 * Puts the two checksum texts that image::LogImageSummary returns into the status bar's file and
 * chip panels, logging the summary on the way.
 */
#include "app/LoadSummaryView.h"

namespace app {

void ShowChecksumPanels(kit::StatusBar& statusBar, const image::ChecksumPanelTexts& texts) {
    statusBar.setPanelText(kFileChecksumPanel, texts.file);
    statusBar.setPanelText(kChipChecksumPanel, texts.chip);
}

void ShowImageSummary(const image::ImageBuffers& buffers, image::ImageState& state, uint32_t first, uint32_t last,
                      const image::InfoLog& log, kit::StatusBar& statusBar) {
    ShowChecksumPanels(statusBar, image::LogImageSummary(buffers, state, first, last, log));
}

}  // namespace app
