/*
 * Binds a kit::Grid to an image::HexView. The grid pulls each body cell's text from the rows
 * through a callback, so a Show method only rebuilds the rows and then pushes the new row count.
 * SetUpHexGrid lays out the columns, and ShowDataTab sets the data tab's visibility.
 */
#include "app/HexGridView.h"

namespace app {

void SetUpHexGrid(kit::Grid& grid, int addressColumnWidth) {
    // Every column first gets the hex width, then the address column and the text column are
    // widened to their own sizes.
    grid.setColumnCount(image::kHexColumnCount, image::kHexColumnWidth);
    grid.setColumnWidth(0, addressColumnWidth);
    grid.setColumnWidth(image::kHexTextColumn, image::kHexTextColumnWidth);
    // Header text is set only for the byte columns between the address column and the text column.
    for (int i = 1; i < image::kHexTextColumn; ++i) grid.setHeaderCell(i, image::HexHeaderText(i));
}

void ShowDataTab(kit::Page& tab, image::DataTab wanted) {
    if (wanted == image::DataTab::Hidden) {
        tab.setTabVisible(false);
        return;
    }
    tab.setTabVisible(true);
    tab.setCaption(image::kDataTabCaption);
}

HexGridView::HexGridView(kit::Grid& grid, image::HexView& rows) : grid_(grid), rows_(rows) {
    // Cells are read lazily at paint time, so the rows must outlive any repaint; the destructor
    // clears this callback so the grid never calls into a destroyed view.
    grid_.cellText = [this](int row, int column) { return rows_.CellText(row, column); };
}

HexGridView::~HexGridView() { grid_.cellText = nullptr; }

void HexGridView::RowsChanged() {
    grid_.setRowCount(rows_.GridRowCount());
    grid_.rowsChanged();
}

void HexGridView::ShowFlashImage(const image::ImageBuffers& buffers, const image::ImageState& state, uint32_t first,
                                 uint32_t last) {
    image::ShowFlashImage(rows_, buffers, state, first, last);
    RowsChanged();
}

void HexGridView::ShowDataMemory(kit::Page& tab, const image::ImageBuffers& buffers, image::ImageState& state,
                                 const image::InfoLog& log) {
    const image::DataTab wanted = image::ShowDataMemory(rows_, buffers, state, log);
    ShowDataTab(tab, wanted);
    // A hidden tab keeps its grid as it was.
    if (wanted == image::DataTab::Shown) RowsChanged();
}

void HexGridView::ShowOtpData(kit::Page& tab, const image::ImageBuffers& buffers, image::ImageState& state,
                              const image::InfoLog& log) {
    // Unlike ShowDataMemory, this repaints whether or not the tab is shown.
    ShowDataTab(tab, image::ShowOtpData(rows_, buffers, state, log));
    RowsChanged();
}

void HexGridView::Clear() {
    rows_.Clear();
    RowsChanged();
}

}  // namespace app
