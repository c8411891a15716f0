#include "image/SerialNumber.h"

#include "image/Checksum.h"

namespace image {

std::array<uint32_t, kSerialNumberBytes> SerialNumberIndices(const ImageState& state, uint32_t address) {
    std::array<uint32_t, kSerialNumberBytes> indices{};
    for (int k = 0; k < kSerialNumberBytes; ++k)
        indices[k] = (address + static_cast<uint32_t>(k) - state.FlashStart) & kSerialIndexMask;
    return indices;
}

void InsertSerialNumber(ImageBuffers& buffers, ImageState& state, uint32_t value, uint32_t address, bool bigEndian,
                        HexView& flashView, const InfoLog& log) {
    const auto indices = SerialNumberIndices(state, address);
    bool redrawn = false;
    for (int k = 0; k < kSerialNumberBytes; ++k) {
        const int shift = bigEndian ? 8 * (kSerialNumberBytes - 1 - k) : 8 * k;
        const uint32_t index = indices[k];
        if (index >= buffers.Flash.size()) continue;
        buffers.Flash[index] = static_cast<uint8_t>(value >> shift);
        // The bytes may straddle two rows (or wrap to row 0): redraw each.
        redrawn |= flashView.RefreshRow(buffers.Flash, index / 16);
    }
    UpdateFlashChecksums(buffers, state, state.FileStart, state.FileEnd);
    if (redrawn) flashView.grid().rowsChanged();
    log.Info("Main Flash ACC CheckSum = " + Hex8(state.FlashSum));
}

}  // namespace image
