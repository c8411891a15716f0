/*
 * Logs the address and checksum summary after a load or read-back and picks the texts of the two
 * checksum panels. The Flash checksums are recomputed first, so both the logged CRC and ACC values
 * and the panels reflect first..last at the time of the call.
 */
#include "image/ImageSummary.h"

#include "image/Checksum.h"

namespace image {

const char kSummarySeparator[] = "...........................................";

ChecksumPanelTexts LogImageSummary(const ImageBuffers& buffers, ImageState& state, uint32_t first, uint32_t last,
                                   const InfoLog& log) {
    UpdateFlashChecksums(buffers, state, first, last);

    // The data-memory range is nested inside this test, so it is never logged without the chip
    // range.
    if (state.FlashEnd > state.FlashStart) {
        log.Plain(kSummarySeparator);
        log.Info("目标Flash首地址 = " + Hex4(state.FlashStart) + ".");
        log.Info("目标Flash尾地址 = " + Hex4(state.FlashEnd) + ".");
        if (state.DataSize > 0) {
            log.Plain(kSummarySeparator);
            log.Info("目标EEP Data首地址 = " + Hex4(state.DataStart) + ".");
            log.Info("目标EEP Data尾地址 = " + Hex4(state.DataEnd) + ".");
        }
    }
    if (state.FileLoaded) {
        log.Plain(kSummarySeparator);
        log.Info("目标文件首地址 = " + Hex4(state.LoadStart) + ".");
        log.Info("目标文件尾地址 = " + Hex4(state.LoadEnd) + ".");
    }
    log.Plain(kSummarySeparator);

    ChecksumPanelTexts panels;
    // With a chip selected, the file panel gets a checksum over LoadStart..LoadEnd and the chip
    // panel gets FlashSum. Without one, FlashSum goes to the file panel and the chip panel shows
    // 0.
    if (state.ChipSelected) {
        const uint16_t fileChecksum = FlashRangeChecksum(buffers, state, state.LoadStart, state.LoadEnd);
        log.Info("主 Flash CRC CheckSum = " + Hex4(state.FlashCrc));
        log.Info("主 Flash ACC CheckSum = " + Hex4(state.FlashSum));
        panels = {FileChecksumPanelText(fileChecksum), ChipChecksumPanelText(state.FlashSum)};
    } else {
        log.Info("File CRC CheckSum = " + Hex4(state.FlashCrc));
        log.Info("File ACC CheckSum  = " + Hex4(state.FlashSum));
        panels = {FileChecksumPanelText(state.FlashSum), ChipChecksumPanelText(0)};
    }
    log.Plain(kSummarySeparator);
    return panels;
}

}  // namespace image
