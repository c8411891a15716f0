// The window's hex grids over the image's hex rows, the data-memory tab and
// the checksum panels of the status bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/HexGridView.h"
#include "app/LoadSummaryView.h"

namespace {

// Both sinks discard what they are given.
const image::InfoLog kNoLog{[](const std::string&) {}, [](const std::string&) {}};

// Column 0 holds the address, columns 1 to 16 hold bytes 0 to F, and column 17 holds the text.
// Headers are the hex digit after two spaces. Only the header row exists until rows are shown.
TEST(HexGrid, ColumnsWidthsAndHeader) {
    kit::Grid grid;
    app::SetUpHexGrid(grid, image::kDataAddressColumnWidth);
    ASSERT_EQ(grid.columnCount(), 18);
    EXPECT_EQ(grid.columnWidth(0), 73);
    EXPECT_EQ(grid.columnWidth(1), 25);
    EXPECT_EQ(grid.columnWidth(16), 25);
    EXPECT_EQ(grid.columnWidth(17), 130);
    EXPECT_EQ(grid.headerCell(0), "");
    EXPECT_EQ(grid.headerCell(1), "  0");
    EXPECT_EQ(grid.headerCell(11), "  A");
    EXPECT_EQ(grid.headerCell(16), "  F");
    EXPECT_EQ(grid.headerCell(17), "");
    EXPECT_EQ(grid.rowCount(), 1);
}

// Members initialise in declaration order, so the view is built after the grid and rows it is
// given. The observer counts every repaint notice.
struct GridFixture : ::testing::Test {
    GridFixture() {
        app::SetUpHexGrid(grid, image::kFlashAddressColumnWidth);
        grid.setObserver([this] { ++notifications; });
    }
    std::unique_ptr<image::ImageBuffers> buffers = std::make_unique<image::ImageBuffers>();
    image::ImageState state;
    kit::Grid grid{"HexViewer"};
    image::HexView rows;
    std::unique_ptr<app::HexGridView> view = std::make_unique<app::HexGridView>(grid, rows);
    int notifications = 0;
};

// 32 bytes give a header row plus two rows. The second row starts at 0x10, so its text column
// begins with 0x30+16 = 0x40, '@'.
TEST_F(GridFixture, GridShowsTheRowsAndRepaintsOnEveryRebuild) {
    for (int i = 0; i < 32; ++i) buffers->Flash[i] = static_cast<uint8_t>(0x30 + i);
    view->ShowFlashImage(*buffers, state, 0x0000, 0x0010);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_GT(notifications, 0);
    EXPECT_EQ(grid.cell(0, 1), "  0");
    EXPECT_EQ(grid.cell(1, 0), "0x00000000");
    EXPECT_EQ(grid.cell(2, 17), "@ABCDEFGHIJKLMNO");

    // The same range again: the rows are taken anew and the grid repaints.
    buffers->Flash[0] = 0x41;
    const int before = notifications;
    view->ShowFlashImage(*buffers, state, 0x0000, 0x0010);
    EXPECT_GT(notifications, before);
    // A byte cell holds two hex digits with no leading spaces.
    EXPECT_EQ(grid.cell(1, 1), "41");

    // Clearing returns the grid to the header row alone.
    view->Clear();
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.cell(1, 0), "");

    // Gone, the view hands the cells back.
    view->ShowFlashImage(*buffers, state, 0x0000, 0x0010);
    // Once the view is destroyed, the grid no longer shows the rows it displayed.
    view.reset();
    EXPECT_EQ(grid.cell(1, 0), "");
}

// A data size of zero hides the tab. A size of 40 shows it and renames it.
TEST_F(GridFixture, DataTabFollowsTheDataMemory) {
    kit::Page tab{"TabSheetEEP"};
    tab.setTabVisible(true);
    tab.setCaption("EEP");
    view->ShowDataMemory(tab, *buffers, state, kNoLog);
    EXPECT_FALSE(tab.tabVisible());
    EXPECT_EQ(tab.caption(), "EEP");  // a hidden tab keeps its caption
    EXPECT_EQ(grid.rowCount(), 1);

    state.DataSize = 40;
    view->ShowDataMemory(tab, *buffers, state, kNoLog);
    EXPECT_TRUE(tab.tabVisible());
    EXPECT_EQ(tab.caption(), "OTP Data");
    EXPECT_EQ(grid.rowCount(), 3);

    tab.setTabVisible(false);
    state.DataSize = 0;
    view->ShowOtpData(tab, *buffers, state, kNoLog);  // OTP data shows even without a data size
    EXPECT_TRUE(tab.tabVisible());
    EXPECT_EQ(grid.rowCount(), 1);
}

// Only panels 0 and 1 are rewritten; panels 2 and 3 keep their texts.
TEST(LoadSummaryView, ChecksumTextsGoToTheFirstTwoPanelsOnly) {
    kit::StatusBar statusBar{"StatusBar1"};
    statusBar.addPanel("文件校验和：", 130);
    statusBar.addPanel("芯片校验和：", 130);
    statusBar.addPanel("", 300);
    statusBar.addPanel("联机计数器：0", 120);
    app::ShowChecksumPanels(statusBar, {"文件校验和：0xA040", "芯片校验和：0x8080"});
    EXPECT_EQ(statusBar.panels().at(0).text, "文件校验和：0xA040");
    EXPECT_EQ(statusBar.panels().at(1).text, "芯片校验和：0x8080");
    EXPECT_EQ(statusBar.panels().at(2).text, "");
    EXPECT_EQ(statusBar.panels().at(3).text, "联机计数器：0");
}

}  // namespace
