#pragma once
// The rows of the hex grids of the Flash image and the data memory. A view
// holds a copy of the bytes it shows, taken when it is rebuilt, and makes
// cell texts only when asked for them: a 65,536-row view builds at once and a
// later change of the image leaves it as it was until it is rebuilt. The
// window's grids ask it for their cells (app/HexGridView).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/ImageBuffers.h"
#include "image/InfoLog.h"

namespace image {

constexpr int kHexColumnCount = 18;  // address, 16 bytes, text
constexpr int kHexTextColumn = 17;
constexpr int kHexColumnWidth = 25;
constexpr int kHexRowHeight = 20;
constexpr int kFlashAddressColumnWidth = 70;  // HexViewer
constexpr int kDataAddressColumnWidth = 73;   // EEPDataView
constexpr int kHexTextColumnWidth = 130;
// Row numbers are 16-bit: a view shows at most the first 65,536 rows (1 MB).
constexpr uint32_t kMaxHexRows = 0x10000;

// The header row's text of a column: "  0" .. "  F" over the bytes, none
// over the address and the text.
std::string HexHeaderText(int column);

std::string HexAddressText(uint32_t address);  // "0x%0.8x"
std::string HexByteText(uint8_t value);        // "%0.2x"

class HexView {
public:
    HexView() = default;
    HexView(const HexView&) = delete;
    HexView& operator=(const HexView&) = delete;

    // Rebuilds the view with `rows` rows (at most kMaxHexRows). Row r shows
    // the address firstAddress + 16 r and the bytes source[(firstRow + r) * 16
    // + c]; bytes outside the source show as empty cells.
    void Show(std::span<const uint8_t> source, int64_t firstRow, uint32_t firstAddress, uint32_t rows);
    // Header row only; the copy is dropped.
    void Clear();

    uint32_t rows() const { return rows_; }
    // The grid's rows: the header row and one per shown row.
    int GridRowCount() const { return static_cast<int>(rows_) + 1; }
    int64_t firstRow() const { return firstRow_; }
    // Cell text of grid row `row` (1 = first data row) and column 0..17.
    std::string CellText(int row, int column) const;

private:
    bool Present(int64_t sourceIndex) const { return sourceIndex >= 0 && sourceIndex < sourceSize_; }

    std::vector<uint8_t> bytes_;  // rows_ * 16 bytes, as taken from the source
    int64_t firstRow_ = 0;
    int64_t sourceSize_ = 0;
    uint32_t firstAddress_ = 0;
    uint32_t rows_ = 0;
};

// Rebuilds the Flash view over the addresses first..last: one row per 16
// bytes from first aligned down to 16, at most kMaxHexRows rows.
void ShowFlashImage(HexView& view, const ImageBuffers& buffers, const ImageState& state, uint32_t first, uint32_t last);

// Whether the data-memory tab is shown; shown, its caption is kDataTabCaption.
enum class DataTab { Hidden, Shown };
inline constexpr const char* kDataTabCaption = "OTP Data";

// Rebuilds the data-memory view (or OTP view); its tab is hidden, and the
// view left as it was, when the chip has no data memory.
DataTab ShowDataMemory(HexView& view, const ImageBuffers& buffers, ImageState& state, const InfoLog& log);
// Recomputes and logs DataCrc / DataSum and shows the data memory as OTP data
// at address 0, on a shown tab.
DataTab ShowOtpData(HexView& view, const ImageBuffers& buffers, ImageState& state, const InfoLog& log);

}  // namespace image
