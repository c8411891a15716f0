/*
 * Builds the hex grids of the Flash and data views. Show copies the visible window of a source
 * buffer into the view once, and CellText formats address, byte and text cells from that copy when
 * a grid asks. Empty cells come from Present, which compares each source index with the source
 * size recorded at Show time, so cells past the source stay blank even though the copy holds zeros
 * there. ShowFlashImage turns an address range into a first row, an aligned first address and a
 * row count. ShowDataMemory and ShowOtpData choose between the data and OTP views and report
 * whether the tab is shown.
 */
#include "image/HexView.h"

#include <algorithm>
#include <cstring>

#include "image/Checksum.h"

namespace image {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kRowBytes = 16;

// DEL (0x7F) counts as printable here; only control and high bytes become dots.
char TextChar(uint8_t b) { return (b >= 0x20 && b <= 0x7F) ? static_cast<char>(b) : '.'; }

// Rounds toward minus infinity, so an address below FlashStart still lands in the right row: 8
// bytes below gives -((8 + 15) / 16) = -1, not 0.
int64_t FloorDiv16(int64_t value) { return value >= 0 ? value / kRowBytes : -((-value + kRowBytes - 1) / kRowBytes); }

}  // namespace

std::string HexHeaderText(int column) {
    // Columns 1..16 map to the digits 0..F; column 0 (address) and the text column give an empty
    // header.
    if (column < 1 || column > kRowBytes) return {};
    return std::string("  ") + kHexDigits[column - 1];
}

std::string HexAddressText(uint32_t address) { return Hex8(address); }

std::string HexByteText(uint8_t value) { return {kHexDigits[value >> 4], kHexDigits[value & 0x0F]}; }

void HexView::Show(std::span<const uint8_t> source, int64_t firstRow, uint32_t firstAddress, uint32_t rows) {
    // The clamp comes before rows_ is stored, so rows_ and the size of bytes_ always agree.
    rows = std::min(rows, kMaxHexRows);
    rows_ = rows;
    firstRow_ = firstRow;
    firstAddress_ = firstAddress;
    sourceSize_ = static_cast<int64_t>(source.size());
    // Zero-filled so that bytes outside the source have a defined value; Present keeps them from
    // being shown.
    bytes_.assign(size_t{rows} * kRowBytes, 0);

    // Copy the part of the shown range that lies inside the source in one go.
    const int64_t first = firstRow * kRowBytes;
    // The copy lands at offset inside.begin - first in bytes_. With firstRow -1 and 2 rows, first
    // is -16, so source bytes 0..15 go to offset 16 and the first row stays zero.
    const IndexRange inside = ClipRange(first, first + int64_t{rows} * kRowBytes - 1, source.size());
    if (!inside.empty())
        std::memcpy(bytes_.data() + (static_cast<int64_t>(inside.begin) - first), source.data() + inside.begin,
                    inside.end - inside.begin);
}

void HexView::Clear() {
    rows_ = 0;
    bytes_.clear();
    bytes_.shrink_to_fit();
    sourceSize_ = 0;
}

std::string HexView::CellText(int row, int column) const {
    if (row < 1 || static_cast<uint32_t>(row) > rows_ || column < 0 || column > kHexTextColumn) return {};
    const uint32_t r = static_cast<uint32_t>(row - 1);
    // The address column comes from firstAddress_ alone and is shown even for rows with no source
    // bytes.
    if (column == 0) return HexAddressText(firstAddress_ + r * kRowBytes);

    // Source index of column 1 of this row; column c is present only while its index lies in
    // 0..sourceSize_-1.
    const int64_t sourceBase = (firstRow_ + r) * kRowBytes;
    const uint8_t* rowBytes = bytes_.data() + size_t{r} * kRowBytes;
    if (column != kHexTextColumn) {
        const int c = column - 1;
        return Present(sourceBase + c) ? HexByteText(rowBytes[c]) : std::string();
    }
    // Absent bytes are left out rather than padded, so a row cut by the source's end gives a
    // shorter text.
    std::string text;
    for (int c = 0; c < kRowBytes; ++c)
        if (Present(sourceBase + c)) text += TextChar(rowBytes[c]);
    return text;
}

void ShowFlashImage(HexView& view, const ImageBuffers& buffers, const ImageState& state, uint32_t first,
                    uint32_t last) {
    // Count the rows the range touches, so that a range starting inside a
    // row still shows its last bytes.
    const int64_t rows =
        last < first ? 0 : std::min<int64_t>(int64_t{last / kRowBytes} - int64_t{first / kRowBytes} + 1, kMaxHexRows);
    // With first 0x0F and last 0x10, rows = 1 - 0 + 1 = 2, because the two bytes sit in different
    // rows.
    const int64_t imageRow = FloorDiv16(int64_t{first} - int64_t{state.FlashStart});
    view.Show(buffers.Flash, imageRow, first & ~uint32_t{0x0F}, static_cast<uint32_t>(rows));
}

namespace {

// The data memory holds at most its buffer; whole rows only.
uint32_t DataRows(const ImageBuffers& buffers, const ImageState& state) {
    // Partial rows are dropped: a DataSize of 100 gives 6 rows, and the last 4 bytes are not
    // shown.
    return static_cast<uint32_t>(std::min<size_t>(state.DataSize, buffers.Data.size()) / kRowBytes);
}

}  // namespace

DataTab ShowDataMemory(HexView& view, const ImageBuffers& buffers, ImageState& state, const InfoLog& log) {
    // The OTP case is checked before DataSize, so an OTP chip shows its tab even when DataSize is
    // 0.
    if (state.OtpPresent) return ShowOtpData(view, buffers, state, log);
    if (state.DataSize == 0) return DataTab::Hidden;
    view.Show(buffers.Data, 0, state.DataStart, DataRows(buffers, state));
    return DataTab::Shown;
}

DataTab ShowOtpData(HexView& view, const ImageBuffers& buffers, ImageState& state, const InfoLog& log) {
    UpdateDataChecksums(buffers, state);
    log.Info("OTP Data CRC  Sum = " + Hex4(state.DataCrc));
    log.Info("OTP Data CheckSum = " + Hex4(state.DataSum));
    view.Show(buffers.Data, 0, 0, DataRows(buffers, state));
    return DataTab::Shown;
}

}  // namespace image
