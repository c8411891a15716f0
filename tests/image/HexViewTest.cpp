/*
 * The hex grid that shows the flash image and the data memory is filled by ShowFlashImage or
 * ShowDataMemory from the image buffers and the image state, then read back cell by cell. Row 0 is
 * a header, and each later row covers 16 aligned bytes. In every row, column 0 holds the address,
 * columns 1 to 16 the byte values and column 17 the bytes as text. The cells are fixed when the
 * view is built, so changes to the buffers show only after the next Show call.
 */
#include "image/HexView.h"

#include <gtest/gtest.h>

#include <memory>

#include "RecordingLog.h"

namespace {

using image::HexView;

// The rows as a grid shows them: row 0 is the header.
struct GridRows {
    const HexView& view;
    int rowCount() const { return view.GridRowCount(); }
    std::string cell(int row, int column) const {
        // Header texts come from a free function because row 0 is the same for every view; data
        // rows come from the view itself.
        return row == 0 ? image::HexHeaderText(column) : view.CellText(row, column);
    }
};

struct HexViewFixture : ::testing::Test {
    std::unique_ptr<image::ImageBuffers> buffers = std::make_unique<image::ImageBuffers>();
    image::ImageState state;
    HexView view;
    // Declared after view because members are built in declaration order, and the reference must
    // bind to a view that already exists.
    GridRows grid{view};
};

// Columns 1..16 get the hex digit of their byte column, right-aligned in three characters. Column
// 0, column 17 and any out-of-range column get an empty header, and a fresh view has the header
// row only.
TEST(HexGrid, HeaderTexts) {
    EXPECT_EQ(image::HexHeaderText(0), "");
    EXPECT_EQ(image::HexHeaderText(1), "  0");
    EXPECT_EQ(image::HexHeaderText(11), "  A");
    EXPECT_EQ(image::HexHeaderText(16), "  F");
    EXPECT_EQ(image::HexHeaderText(17), "");
    EXPECT_EQ(image::HexHeaderText(-1), "");
    EXPECT_EQ(HexView().GridRowCount(), 1);
}

TEST(HexCells, Formats) {
    // Addresses are eight uppercase hex digits after 0x; bytes are two uppercase digits without a
    // prefix.
    EXPECT_EQ(image::HexAddressText(0x1FF0), "0x00001FF0");
    EXPECT_EQ(image::HexAddressText(0x0800ABCD), "0x0800ABCD");
    EXPECT_EQ(image::HexByteText(0x00), "00");
    EXPECT_EQ(image::HexByteText(0xAB), "AB");
}

// The range 0x0000..0x0010 holds 17 bytes, so it touches two rows. The second row is shown in
// full, 0x10..0x1F, and is not cut at 0x10. Bytes from 0x30 up are printable, so the text column
// reads directly.
TEST_F(HexViewFixture, SeventeenBytesMakeTwoRows) {
    for (int i = 0; i < 32; ++i) buffers->Flash[i] = static_cast<uint8_t>(0x30 + i);
    image::ShowFlashImage(view, *buffers, state, 0x0000, 0x0010);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cell(1, 0), "0x00000000");
    EXPECT_EQ(grid.cell(1, 1), "30");
    EXPECT_EQ(grid.cell(1, 16), "3F");
    EXPECT_EQ(grid.cell(1, 17), "0123456789:;<=>?");
    EXPECT_EQ(grid.cell(2, 0), "0x00000010");
    EXPECT_EQ(grid.cell(2, 1), "40");
    EXPECT_EQ(grid.cell(2, 17), "@ABCDEFGHIJKLMNO");
    // Outside the rows and columns: nothing.
    EXPECT_EQ(grid.cell(3, 1), "");
    // Column 17 is the last, so column 18 and negative columns are empty; row 0 still gives the
    // header through GridRows.
    EXPECT_EQ(grid.cell(1, 18), "");
    EXPECT_EQ(grid.cell(1, -1), "");
    EXPECT_EQ(grid.cell(0, 1), "  0");
}

TEST_F(HexViewFixture, TextColumnShowsDelAsItselfAndControlAndHighBytesAsDots) {
    // Each value sits on an edge of the printable range: 0x20 through 0x7F show as themselves, and
    // 0x00..0x1F and 0x80..0xFF show as dots.
    const uint8_t row[16] = {0x7F, 0x1F, 0x80, 0x20, 0x7E, 0xFF, 0x00, 0x41,
                             0x0A, 0x9F, 0x21, 0x5A, 0x01, 0xC0, 0x7F, 0x30};
    std::copy(std::begin(row), std::end(row), buffers->Flash.begin() + 0x20);
    image::ShowFlashImage(view, *buffers, state, 0x20, 0x2F);
    // The literal is split because a hex escape takes every hex digit after it, so "\x7F0" would
    // be read as one escape, not as DEL followed by '0'.
    EXPECT_EQ(grid.cell(1, 17),
              "\x7F.. ~..A..!Z..\x7F"
              "0");
    EXPECT_EQ(grid.cell(1, 1), "7F");
    EXPECT_EQ(grid.cell(1, 2), "1F");
    EXPECT_EQ(grid.cell(1, 3), "80");
}

TEST_F(HexViewFixture, RowsStartAtTheAlignedAddressOfTheImageRow) {
    // With FlashStart set, addresses are translated to buffer offsets. Address 0x08000105 is
    // offset 0x105, which rounds down to the row at 0x100, so buffer bytes 0x100 and 0x10F fill
    // columns 1 and 16.
    state.FlashStart = 0x08000000;
    buffers->Flash[0x100] = 0xA5;
    buffers->Flash[0x10F] = 0x5A;
    image::ShowFlashImage(view, *buffers, state, 0x08000105, 0x0800010F);
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cell(1, 0), "0x08000100");
    EXPECT_EQ(grid.cell(1, 1), "A5");
    EXPECT_EQ(grid.cell(1, 16), "5A");
    // A range that starts inside a row shows every row it touches.
    image::ShowFlashImage(view, *buffers, state, 0x08000105, 0x08000114);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cell(2, 0), "0x08000110");
}

// The 4 MB image has 0x40000 rows, but the grid stops after 65536 of them. The last shown row is
// therefore 0x000FFFF0, and it holds buffer byte 0xFFFFF in column 16.
TEST_F(HexViewFixture, WholeImageBuildsAtMost65536Rows) {
    buffers->Flash[0xFFFFF] = 0xEE;
    image::ShowFlashImage(view, *buffers, state, 0, image::kFlashImageSize - 1);
    ASSERT_EQ(grid.rowCount(), 65537);
    EXPECT_EQ(grid.cell(65536, 0), "0x000FFFF0");
    EXPECT_EQ(grid.cell(65536, 16), "EE");
    EXPECT_EQ(grid.cell(65537, 0), "");
    // A reversed range shows the header row only.
    image::ShowFlashImage(view, *buffers, state, 0x100, 0xFF);
    EXPECT_EQ(grid.rowCount(), 1);
}

TEST_F(HexViewFixture, BytesOutsideTheImageShowEmpty) {
    // FlashStart 0x1000 puts buffer byte 0 at address 0x1000. The row at 0x0FF0 lies wholly below
    // the image, so its byte and text cells are empty while its address is still shown.
    state.FlashStart = 0x1000;
    buffers->Flash[0] = 0x41;
    image::ShowFlashImage(view, *buffers, state, 0x0FF0, 0x100F);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cell(1, 0), "0x00000FF0");
    EXPECT_EQ(grid.cell(1, 1), "");
    EXPECT_EQ(grid.cell(1, 17), "");
    EXPECT_EQ(grid.cell(2, 1), "41");
    // Only byte 0 is set, so the fifteen zero bytes after it show as dots.
    EXPECT_EQ(grid.cell(2, 17), "A...............");
    // Past the end of the 4 MB image.
    const uint32_t end = 0x1000 + image::kFlashImageSize;
    // The first row is the image's last, offsets 0x3FFFF0..0x3FFFFF. The second row starts at
    // 0x401000, one past the image, and shows only its address.
    image::ShowFlashImage(view, *buffers, state, end - 16, end + 15);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cell(1, 16), "00");
    EXPECT_EQ(grid.cell(2, 0), "0x00401000");
    EXPECT_EQ(grid.cell(2, 1), "");
    EXPECT_EQ(grid.cell(2, 17), "");
}

TEST_F(HexViewFixture, ShownBytesStayUntilRebuilt) {
    // Addresses 0..0xFFF make 256 data rows, so row 0x11 is the row at 0x100. Bytes written after
    // the build must not show until ShowFlashImage runs again.
    image::ShowFlashImage(view, *buffers, state, 0, 0xFFF);
    for (int i = 0x100; i < 0x130; ++i) buffers->Flash[i] = 0x55;
    EXPECT_EQ(grid.cell(0x11, 1), "00");
    EXPECT_EQ(grid.rowCount(), 0x101);

    image::ShowFlashImage(view, *buffers, state, 0, 0xFFF);
    EXPECT_EQ(grid.cell(0x11, 1), "55");
    EXPECT_EQ(grid.cell(0x12, 17), "UUUUUUUUUUUUUUUU");
}

TEST_F(HexViewFixture, ClearLeavesTheHeaderRow) {
    image::ShowFlashImage(view, *buffers, state, 0, 0xFF);
    // Clear drops the data rows but keeps the header, so row 1 reads empty.
    view.Clear();
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.cell(1, 0), "");
}

struct DataViewFixture : ::testing::Test {
    // Each data byte holds the low eight bits of its index, so a cell's value tells its offset.
    DataViewFixture() {
        for (size_t i = 0; i < buffers->Data.size(); ++i) buffers->Data[i] = static_cast<uint8_t>(i);
    }
    std::unique_ptr<image::ImageBuffers> buffers = std::make_unique<image::ImageBuffers>();
    image::ImageState state;
    HexView view;
    GridRows grid{view};
    RecordingLog log;
};

TEST_F(DataViewFixture, NoDataMemoryHidesTheTab) {
    // DataSize is zero in a fresh state, so the tab is hidden, only the header remains and nothing
    // is logged.
    EXPECT_EQ(image::ShowDataMemory(view, *buffers, state, log.sink), image::DataTab::Hidden);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(DataViewFixture, DataMemoryShowsWholeRowsAtDataStart) {
    state.DataSize = 40;
    state.DataStart = 0x1000;
    // Without OTP the rows are labelled from DataStart, so row 2 is 0x1010 and shows data byte 16.
    // The caption is "OTP Data" even here.
    EXPECT_EQ(image::ShowDataMemory(view, *buffers, state, log.sink), image::DataTab::Shown);
    EXPECT_STREQ(image::kDataTabCaption, "OTP Data");
    ASSERT_EQ(grid.rowCount(), 3);  // 40 / 16 = 2 rows, no partial row
    EXPECT_EQ(grid.cell(2, 0), "0x00001010");
    EXPECT_EQ(grid.cell(2, 1), "10");
    EXPECT_TRUE(log.lines.empty());

    state.DataSize = 0xFFFF;  // larger than the buffer: its 256 rows only
    image::ShowDataMemory(view, *buffers, state, log.sink);
    ASSERT_EQ(grid.rowCount(), 257);
    // The last cell of row 256 is data byte 4095, whose low eight bits are 0xFF.
    EXPECT_EQ(grid.cell(256, 16), "FF");
}

TEST_F(DataViewFixture, OtpDataLogsItsChecksumsAndStartsAtZero) {
    // With OtpPresent the checksums are logged, state.DataSum keeps the checksum, and the rows are
    // labelled from 0 instead of from DataStart.
    state.OtpPresent = true;
    state.DataSize = 32;
    state.DataStart = 0x1000;
    EXPECT_EQ(image::ShowDataMemory(view, *buffers, state, log.sink), image::DataTab::Shown);
    EXPECT_STREQ(image::kDataTabCaption, "OTP Data");
    // Bytes 0..31 sum to 496 = 0x1F0.
    EXPECT_EQ(state.DataSum, 0xFE10);
    const std::vector<LoggedLine> expected = {
        {true, "OTP Data CRC  Sum = 0x23B3"},
        {true, "OTP Data CheckSum = 0xFE10"},
    };
    EXPECT_EQ(log.lines, expected);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cell(1, 0), "0x00000000");
    EXPECT_EQ(grid.cell(2, 0), "0x00000010");
}

}  // namespace
