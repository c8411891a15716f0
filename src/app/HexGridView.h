#pragma once
// A hex grid of the window over the rows of an image::HexView: the grid's
// columns and header, its row count, and its body cells asked from the rows.
#include <cstdint>

#include "image/HexView.h"
#include "kit/Controls.h"

namespace app {

// Columns, widths and the header row ("  0" .. "  F") of a hex grid.
void SetUpHexGrid(kit::Grid& grid, int addressColumnWidth);

// Shows or hides the data-memory tab as the data view wants it.
void ShowDataTab(kit::Page& tab, image::DataTab wanted);

class HexGridView {
public:
    // Makes the grid ask rows for its body cells. Declare it after both: it
    // hands the cells back when it goes.
    HexGridView(kit::Grid& grid, image::HexView& rows);
    ~HexGridView();
    HexGridView(const HexGridView&) = delete;
    HexGridView& operator=(const HexGridView&) = delete;

    // Rebuild the rows (image/HexView) and redraw the grid.
    void ShowFlashImage(const image::ImageBuffers& buffers, const image::ImageState& state, uint32_t first,
                        uint32_t last);
    void ShowDataMemory(kit::Page& tab, const image::ImageBuffers& buffers, image::ImageState& state,
                        const image::InfoLog& log);
    void ShowOtpData(kit::Page& tab, const image::ImageBuffers& buffers, image::ImageState& state,
                     const image::InfoLog& log);
    // Header row only.
    void Clear();

private:
    // The grid takes the rows' count and repaints.
    void RowsChanged();

    kit::Grid& grid_;
    image::HexView& rows_;
};

}  // namespace app
