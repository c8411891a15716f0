#include "image/SerialNumber.h"

#include <gtest/gtest.h>

#include <memory>

#include "image/Checksum.h"

namespace {

struct SerialFixture : ::testing::Test {
    SerialFixture() {
        state.FlashEnd = 0x7FFF;
        state.FileEnd = 0x7FFF;
    }
    std::unique_ptr<image::ImageBuffers> buffers = std::make_unique<image::ImageBuffers>();
    image::ImageState state;
};

TEST_F(SerialFixture, ByteOrdersAndTheChipsOwnChecksums) {
    const struct {
        bool bigEndian;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {true, {0x12, 0x34, 0x56, 0x78}},
        {false, {0x78, 0x56, 0x34, 0x12}},
    };
    for (const auto& c : cases) {
        const image::ChipImage chip = image::MakeChipImage(*buffers, state, 0x12345678, 0x08001FF0, c.bigEndian);
        EXPECT_EQ(std::vector<uint8_t>(chip.Flash.begin() + 0x1FF0, chip.Flash.begin() + 0x1FF4), c.bytes);
        // Over FileStart..FileEnd of the chip's copy: the four bytes sum to 0x114.
        EXPECT_EQ(chip.FlashSum, 0xFEEC);
        EXPECT_EQ(chip.FlashCrc, image::GetBrelkoCheckSum(chip.Flash, 0, 0x7FFF));
        EXPECT_EQ(chip.Serial.Text, "0x12345678");
        EXPECT_EQ(buffers->Flash[0x1FF0], 0) << "the shared image keeps the file's content";
    }
}

TEST_F(SerialFixture, OnlyTheLow20BitsOfTheOffsetCount) {
    const struct {
        uint32_t flashStart;
        uint32_t address;
        std::array<uint32_t, 4> indices;
    } cases[] = {
        {0, 0x08001FF0, {0x1FF0, 0x1FF1, 0x1FF2, 0x1FF3}},
        {0, 0x080FFFFE, {0xFFFFE, 0xFFFFF, 0x00000, 0x00001}},  // wraps to row 0
        {0, 0xFFFFFFFF, {0xFFFFF, 0x00000, 0x00001, 0x00002}},
        {0x08000000, 0x07FFFFF0, {0xFFFF0, 0xFFFF1, 0xFFFF2, 0xFFFF3}},  // below FlashStart
        {0x00000008, 0x00000000, {0xFFFF8, 0xFFFF9, 0xFFFFA, 0xFFFFB}},
    };
    for (const auto& c : cases) {
        state.FlashStart = c.flashStart;
        EXPECT_EQ(image::SerialNumberIndices(state, c.address), c.indices) << std::hex << c.address;
    }
}

// The four bytes must land wholly inside the chip's Flash, in order.
TEST_F(SerialFixture, TheAddressIsCheckedWhereTheBytesLand) {
    const struct {
        uint32_t flashStart, flashEnd, address;
        bool accepted;
        size_t length = 4;
    } cases[] = {
        {0, 0xFFFF, 0x08001FF0, true},    // the default lands at 0x1FF0
        {0, 0xFFFF, 0xFFFC, true},        // the last four bytes
        {0, 0xFFFF, 0xFFFD, false},       // one byte past the end
        {0, 0xFFFF, 0x00020000, false},   // past the end of a 64 KB chip
        {0, 0xFFFFF, 0x080FFFFE, false},  // wraps to index 0
        {0x08000000, 0x0807FFFF, 0x08001FF0, true},
        {0x08000000, 0x0807FFFF, 0x07FFFFF0, false},  // below the Flash: folds to the top of the 1 MB
        {0, 0xFFFF, 0xFFFA, true, 6},                 // a MAC address's six bytes
        {0, 0xFFFF, 0xFFFC, false, 6},
        {0, 0xFFFFF, 0x080FFFF0, true, 16},  // a key up to the last byte
        {0, 0xFFFFF, 0x080FFFF1, false, 16},
    };
    for (const auto& c : cases) {
        state.FlashStart = c.flashStart;
        state.FlashEnd = c.flashEnd;
        const auto error = image::SerialAddressError(state, c.address, c.length);
        EXPECT_EQ(!error.has_value(), c.accepted) << std::hex << c.address;
    }
    state.FlashStart = 0;
    state.FlashEnd = 0xFFFF;
    EXPECT_EQ(image::SerialLandingAddress(state, 0x08001FF0), 0x1FF0u);
    EXPECT_EQ(*image::SerialAddressError(state, 0x00020000),
              "serial number address 0x00020000 lands at 0x00020000, outside the chip's Flash 0x00000000..0x0000FFFF");
}

}  // namespace
