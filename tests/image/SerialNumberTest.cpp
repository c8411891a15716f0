#include "image/SerialNumber.h"

#include <gtest/gtest.h>

#include <memory>

#include "RecordingLog.h"
#include "image/Checksum.h"

namespace {

struct SerialFixture : ::testing::Test {
    SerialFixture() {
        image::SetUpHexGrid(grid, image::kFlashAddressColumnWidth);
        state.FlashEnd = 0x7FFF;
        state.FileEnd = 0x7FFF;
    }
    std::vector<uint8_t> Bytes(uint32_t index, size_t n) const {
        return {buffers->Flash.begin() + index, buffers->Flash.begin() + index + n};
    }

    std::unique_ptr<image::ImageBuffers> buffers = std::make_unique<image::ImageBuffers>();
    image::ImageState state;
    kit::Grid grid{"HexViewer"};
    image::HexView view{grid};
    RecordingLog log;
};

TEST_F(SerialFixture, ByteOrdersAtTheDefaultAddress) {
    const struct {
        bool bigEndian;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {true, {0x12, 0x34, 0x56, 0x78}},
        {false, {0x78, 0x56, 0x34, 0x12}},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        image::InsertSerialNumber(*buffers, state, 0x12345678, 0x08001FF0, c.bigEndian, view, log.sink);
        EXPECT_EQ(Bytes(0x1FF0, 4), c.bytes) << c.bigEndian;
        // The checksums are taken again over FileStart..FileEnd: the four
        // bytes sum to 0x114.
        EXPECT_EQ(state.FlashSum, 0xFEEC);
        EXPECT_EQ(state.FlashCrc, image::GetBrelkoCheckSum(buffers->Flash, 0, 0x7FFF));
        const std::vector<LoggedLine> expected = {{true, "Main Flash ACC CheckSum = 0x0000FEEC"}};
        EXPECT_EQ(log.lines, expected);
    }
}

TEST_F(SerialFixture, ANumberAcrossTwoRowsRedrawsBothAndNoOther) {
    image::ShowFlashImage(view, *buffers, state, 0, 0x7FFF);
    buffers->Flash[0x2010] = 0xEE;  // a change in the third row stays unseen

    image::InsertSerialNumber(*buffers, state, 0xA1B2C3D4, 0x08001FFE, true, view, log.sink);

    EXPECT_EQ(Bytes(0x1FFE, 4), (std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4}));
    // Grid row = image row + 1.
    EXPECT_EQ(grid.cell(0x200, 15), "A1");
    EXPECT_EQ(grid.cell(0x200, 16), "B2");
    EXPECT_EQ(grid.cell(0x201, 0), "0x00002000");
    EXPECT_EQ(grid.cell(0x201, 1), "C3");
    EXPECT_EQ(grid.cell(0x201, 2), "D4");
    EXPECT_EQ(grid.cell(0x201, 17), "................");
    EXPECT_EQ(grid.cell(0x202, 1), "00");
}

TEST_F(SerialFixture, OnlyTheLow20BitsOfTheOffsetCount) {
    image::ShowFlashImage(view, *buffers, state, 0, 0xFFFFF);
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

    // Nothing is written beyond the first 1 MB, and both ends are redrawn.
    state.FlashStart = 0;
    image::InsertSerialNumber(*buffers, state, 0x11223344, 0x080FFFFE, false, view, log.sink);
    EXPECT_EQ(Bytes(0xFFFFE, 2), (std::vector<uint8_t>{0x44, 0x33}));
    EXPECT_EQ(Bytes(0, 2), (std::vector<uint8_t>{0x22, 0x11}));
    EXPECT_EQ(Bytes(0x100000, 2), (std::vector<uint8_t>{0x00, 0x00}));
    EXPECT_EQ(grid.cell(0x10000, 15), "44");
    EXPECT_EQ(grid.cell(1, 1), "22");
}

}  // namespace
