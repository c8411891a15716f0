// The stored configuration block read field by field, and the buffers moved
// into and out of a project's sections.
#include "image/ProjectBlock.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "image/ProjectImage.h"

namespace {

using image::ProjectBlock;

TEST(ProjectBlock, EveryFieldFromItsOffset) {
    std::array<uint8_t, image::kProjectBlockSize> block{};
    // Neighbouring bytes differ by 7 modulo 256, so reading a field from a wrong offset or with a
    // wrong width gives a different value.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
    const std::string chip = "HC32L136K8TA";
    // The chip name occupies bytes 240..255; zeroing the field first leaves a terminator after the
    // text.
    std::fill(block.begin() + 240, block.begin() + 256, 0);
    std::copy(chip.begin(), chip.end(), block.begin() + 240);
    const std::string product = "量产.hex";  // GBK in the block
    const uint8_t gbk[] = {0xC1, 0xBF, 0xB2, 0xFA, '.', 'h', 'e', 'x'};
    // The product text occupies bytes 256..303; the decoder turns its GBK bytes into the UTF-8
    // string compared at the end.
    std::fill(block.begin() + 256, block.begin() + 304, 0);
    std::copy(std::begin(gbk), std::end(gbk), block.begin() + 256);

    const ProjectBlock f = image::DecodeProjectBlock(block);
    // Reads width bytes little-endian from the raw block: starting at the highest byte and
    // shifting left puts block[at] in the low bits. For FlashSizeKB, le(24, 2) = block[25] << 8 |
    // block[24] = 0xB2 << 8 | 0xAB = 0xB2AB.
    const auto le = [&](size_t at, int width) {
        uint32_t v = 0;
        for (int i = width - 1; i >= 0; --i) v = v << 8 | block[at + i];
        return v;
    };
    const struct {
        const char* name;
        uint32_t got;
        size_t offset;
        int width;
    } fields[] = {
        {"BslBaudIndex", f.BslBaudIndex, 6, 1},   {"DeviceTag", f.DeviceTag, 7, 1},
        {"ChipCode", f.ChipCode, 8, 1},           {"TypeIndex", f.TypeIndex, 9, 1},
        {"AutoDetect", f.AutoDetect, 11, 1},      {"FlashBytes", f.FlashBytes, 20, 4},
        {"FlashSizeKB", f.FlashSizeKB, 24, 2},    {"SpareWordA", f.SpareWordA, 26, 2},
        {"SpareWordB", f.SpareWordB, 28, 2},      {"DataSize", f.DataSize, 30, 2},
        {"DataStart", f.DataStart, 34, 2},        {"LinkFlags", f.LinkFlags, 36, 1},
        {"ChipFlags", f.ChipFlags, 37, 1},        {"OutputFlags", f.OutputFlags, 38, 1},
        {"ChipMarker", f.ChipMarker, 39, 1},      {"BlankFlags", f.BlankFlags, 40, 1},
        {"MemClassFlags", f.MemClassFlags, 41, 1}, {"FlashStart", f.FlashStart, 42, 4},
        {"PowerOnDelay", f.PowerOnDelay, 46, 1},  {"PowerOffDelay", f.PowerOffDelay, 47, 1},
        {"ChipInDelay", f.ChipInDelay, 48, 2},    {"ChipOutDelay", f.ChipOutDelay, 50, 2},
        {"FlashCrc", f.FlashCrc, 52, 2},          {"FlashSum", f.FlashSum, 54, 2},
        {"DataCrc", f.DataCrc, 56, 2},            {"DataSum", f.DataSum, 58, 2},
        {"OptionSumInv", f.OptionSumInv, 60, 2},  {"OptionSum", f.OptionSum, 62, 2},
        {"ChipVariant", f.ChipVariant, 64, 1},    {"ProtectByte", f.ProtectByte, 65, 1},
        {"RunTime", f.RunTime, 66, 2},            {"SerialOn", f.SerialOn, 68, 1},
        {"SerialWidth", f.SerialWidth, 69, 1},    {"SerialStep", f.SerialStep, 70, 2},
        {"SerialAddress", f.SerialAddress, 72, 4}, {"SerialStart1", f.SerialStart1, 76, 4},
        {"LimitOn", f.LimitOn, 84, 1},            {"ProductionLimit", f.ProductionLimit, 86, 4},
    };
    // Each decoded field must equal the raw little-endian value at its offset, and the streamed
    // name tells which field failed.
    for (const auto& field : fields) EXPECT_EQ(field.got, le(field.offset, field.width)) << field.name;
    // OptionBytes is the 128-byte run at 112..239, just before the chip name.
    for (size_t i = 0; i < 128; ++i) ASSERT_EQ(f.OptionBytes[i], block[112 + i]) << "option byte " << i;
    EXPECT_EQ(f.ChipName, chip);
    EXPECT_EQ(f.ProductText, "量产.hex");
}

TEST(ProjectBlock, FullWidthTextsHaveNoTerminator) {
    std::array<uint8_t, image::kProjectBlockSize> block{};
    // With every byte of both fields non-zero there is no terminator, so the decoder has to take
    // all 16 and 48 bytes and stop at each field's end, not run on into the next one.
    std::fill(block.begin() + 240, block.begin() + 256, 'N');
    std::fill(block.begin() + 256, block.begin() + 304, 'P');
    const ProjectBlock f = image::DecodeProjectBlock(block);
    EXPECT_EQ(f.ChipName, std::string(16, 'N'));
    EXPECT_EQ(f.ProductText, std::string(48, 'P'));
}

TEST(ProjectImage, FlashSectionRowsWrapAtOneMegabyte) {
    std::vector<uint8_t> flash(image::kFlashImageSize);
    // The added i >> 20 makes each megabyte differ at the same offset: flash[0] is 0, while
    // flash[0x100000] is 0x100000*31 + 1, which is 1 modulo 256.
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
    // The section is 1 MB + 1 KB; its byte 0x100000 maps back to row 0 after byte 0 has been
    // written there, so image[0] ends as 0x22, while image[1] gets 0x11 from both section[1] and
    // section[0x100001].
    section[0x100000] = 0x22;
    std::vector<uint8_t> image(image::kFlashImageSize, 0xEE);
    image::RestoreFlashSection(section, image);
    EXPECT_EQ(image[0], 0x22);
    EXPECT_EQ(image[1], 0x11);
    EXPECT_EQ(image[0xFFFFF], 0x11);
    // Rows reach only the first megabyte, so image[0x100000] keeps its 0xEE fill.
    EXPECT_EQ(image[0x100000], 0xEE);
}

TEST(ProjectImage, DataMemoryStagedOnlyForOtp) {
    image::ImageBuffers buffers;
    for (size_t i = 0; i < buffers.Data.size(); ++i) buffers.Data[i] = static_cast<uint8_t>(i);
    image::ImageState state;
    state.DataSize = 300;
    // Without OtpPresent nothing is staged, even with DataSize 300.
    EXPECT_TRUE(image::StageDataMemory(buffers, state).empty());
    state.OtpPresent = true;
    const auto staged = image::StageDataMemory(buffers, state);
    ASSERT_EQ(staged.size(), 300u);
    // Staging copies DataSize bytes from buffers.Data, so byte 299 is 299 mod 256 = 43.
    EXPECT_EQ(staged[299], static_cast<uint8_t>(299));

    // A shorter section leaves the rest of DataSize as it was; a longer one
    // stops at DataSize.
    std::vector<uint8_t> data(4096, 0xAA);
    // RestoreDataMemory copies the smaller of the section length and the given size: 10 bytes
    // here, 20 below.
    image::RestoreDataMemory(std::vector<uint8_t>(10, 0x01), 20, data);
    EXPECT_EQ(data[9], 0x01);
    EXPECT_EQ(data[10], 0xAA);
    image::RestoreDataMemory(std::vector<uint8_t>(30, 0x02), 20, data);
    EXPECT_EQ(data[19], 0x02);
    EXPECT_EQ(data[20], 0xAA);
}

}  // namespace
