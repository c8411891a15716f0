/*
 * The image summary logs the flash range, then the file or data range, then the two flash
 * checksums, with dot separators between them. It also stores the checksums in the image state and
 * returns the texts for the two checksum panels. Which range lines appear depends on whether a
 * chip is chosen and whether a file or data memory is present.
 */
#include "image/ImageSummary.h"

#include <gtest/gtest.h>

#include <memory>

#include "RecordingLog.h"

namespace {

// Separator lines are 43 dots and are logged with false; every other line is logged with true.
const std::string kSep(43, '.');

struct SummaryFixture : ::testing::Test {
    SummaryFixture() {
        // Bytes 0x100..0x1FF count up; the rest of a 32 KB chip is zero.
        for (int i = 0x100; i < 0x200; ++i) buffers->Flash[i] = static_cast<uint8_t>(i);
    }

    std::unique_ptr<image::ImageBuffers> buffers = std::make_unique<image::ImageBuffers>();
    image::ImageState state;
    RecordingLog log;
    image::ChecksumPanelTexts panels;
};

TEST_F(SummaryFixture, ChosenChipWithLoadedFile) {
    state.ChipSelected = true;
    state.FileLoaded = true;
    state.FlashEnd = 0x7FFF;
    state.LoadStart = 0x180;
    state.LoadEnd = 0x1FF;
    // The ACC checksum is the byte sum negated in 16 bits. Bytes 0x100..0x1FF hold 0x00..0xFF,
    // which sum to 0x7F80, and 0x10000 − 0x7F80 = 0x8080.
    panels = image::LogImageSummary(*buffers, state, 0, 0x7FFF, log.sink);

    EXPECT_EQ(state.FlashCrc, 0xEADA);
    EXPECT_EQ(state.FlashSum, 0x8080);
    const std::vector<LoggedLine> expected = {
        {false, kSep}, {true, "目标Flash首地址 = 0x0000."},      {true, "目标Flash尾地址 = 0x7FFF."},
        {false, kSep}, {true, "目标文件首地址 = 0x0180."},       {true, "目标文件尾地址 = 0x01FF."},
        {false, kSep}, {true, "主 Flash CRC CheckSum = 0xEADA"}, {true, "主 Flash ACC CheckSum = 0x8080"},
        {false, kSep},
    };
    EXPECT_EQ(log.lines, expected);
    // The file checksum covers the load range only: 0x80..0xFF sum to 0x5FC0.
    EXPECT_EQ(panels.file, "文件校验和：0xA040");
    EXPECT_EQ(panels.chip, "芯片校验和：0x8080");
}

TEST_F(SummaryFixture, DataMemoryAndLongAddressesAfterAProjectLoad) {
    state.ChipSelected = true;
    // The checksums are the same as with a flash start of 0, so the flash base does not change
    // them. Addresses wider than four digits print without padding. With DataSize set and no file
    // loaded, the data range lines stand where the file range lines were.
    state.FlashStart = 0x08000000;
    state.FlashEnd = 0x08007FFF;
    state.LoadStart = state.FlashStart;
    state.LoadEnd = state.FlashEnd;
    state.DataSize = 0x200;
    state.DataStart = 0x1000;
    state.DataEnd = 0x11FF;
    panels = image::LogImageSummary(*buffers, state, state.FlashStart, state.FlashEnd, log.sink);

    const std::vector<LoggedLine> expected = {
        {false, kSep}, {true, "目标Flash首地址 = 0x8000000."},   {true, "目标Flash尾地址 = 0x8007FFF."},
        {false, kSep}, {true, "目标EEP Data首地址 = 0x1000."},   {true, "目标EEP Data尾地址 = 0x11FF."},
        {false, kSep}, {true, "主 Flash CRC CheckSum = 0xEADA"}, {true, "主 Flash ACC CheckSum = 0x8080"},
        {false, kSep},
    };
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(panels.file, "文件校验和：0x8080");
    EXPECT_EQ(panels.chip, "芯片校验和：0x8080");
}

TEST_F(SummaryFixture, WithoutAChosenChip) {
    // Without a chosen chip, the checksum lines use the File labels and the chip panel shows
    // 0x0000.
    panels = image::LogImageSummary(*buffers, state, 0, 0x7FFF, log.sink);

    // FlashEnd is not above FlashStart at start-up: no range lines.
    const std::vector<LoggedLine> expected = {
        {false, kSep},
        {true, "File CRC CheckSum = 0xEADA"},
        {true, "File ACC CheckSum  = 0x8080"},
        {false, kSep},
    };
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(panels.file, "文件校验和：0x8080");
    EXPECT_EQ(panels.chip, "芯片校验和：0x0000");
}

}  // namespace
