// The buffers moved into and out of a project's sections.
#include "image/ProjectImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(ProjectImage, FlashSectionRowsWrapAtOneMegabyte) {
    std::vector<uint8_t> flash(image::kFlashImageSize);
    for (size_t i = 0; i < flash.size(); ++i) flash[i] = static_cast<uint8_t>(i * 31 + (i >> 20));
    // Up to 1 MB the section is the image as it stands.
    const auto small = image::FlashSection(flash, 64 * 1024);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), flash.begin()));
    // Beyond it the 16-bit row numbers repeat the first megabyte.
    const auto large = image::FlashSection(flash, 0x200000);
    ASSERT_EQ(large.size(), 0x200000u);
    EXPECT_EQ(large[0x100000], flash[0]);
    EXPECT_EQ(large[0x1FFFFF], flash[0xFFFFF]);
    EXPECT_NE(large[0x100000], flash[0x100000]);

    // Loading puts each byte back at its row; the last repeat wins and
    // indices beyond the section keep their bytes.
    std::vector<uint8_t> section(0x100400, 0x11);
    section[0x100000] = 0x22;
    std::vector<uint8_t> image(image::kFlashImageSize, 0xEE);
    image::RestoreFlashSection(section, image);
    EXPECT_EQ(image[0], 0x22);
    EXPECT_EQ(image[1], 0x11);
    EXPECT_EQ(image[0xFFFFF], 0x11);
    EXPECT_EQ(image[0x100000], 0xEE);
}

TEST(ProjectImage, DataMemoryStagedOnlyForOtp) {
    image::ImageBuffers buffers;
    for (size_t i = 0; i < buffers.Data.size(); ++i) buffers.Data[i] = static_cast<uint8_t>(i);
    image::ImageState state;
    state.DataSize = 300;
    EXPECT_TRUE(image::StageDataMemory(buffers, state).empty());
    state.OtpPresent = true;
    const auto staged = image::StageDataMemory(buffers, state);
    ASSERT_EQ(staged.size(), 300u);
    EXPECT_EQ(staged[299], static_cast<uint8_t>(299));

    // A shorter section leaves the rest of DataSize as it was; a longer one
    // stops at DataSize.
    std::vector<uint8_t> data(4096, 0xAA);
    image::RestoreDataMemory(std::vector<uint8_t>(10, 0x01), 20, data);
    EXPECT_EQ(data[9], 0x01);
    EXPECT_EQ(data[10], 0xAA);
    image::RestoreDataMemory(std::vector<uint8_t>(30, 0x02), 20, data);
    EXPECT_EQ(data[19], 0x02);
    EXPECT_EQ(data[20], 0xAA);
}

}  // namespace
