/*
 * Turns a typed serial address into Flash image indices and checks that a run of serial bytes
 * lands inside the chip's Flash in order. It also splits a 32-bit number into bytes and builds
 * each chip's own copy of the Flash image with those bytes written in. The checksums are then
 * recomputed over the file's range of that copy. SerialAddressError is meant to pass before
 * MakeChipImage is called. The number overload of MakeChipImage builds a SerialValue and hands it
 * to the other overload.
 */
#include "image/SerialNumber.h"

#include <cstdio>

#include "image/Checksum.h"

namespace image {

namespace {

// The subtraction wraps in 32 bits before the mask, so an address below FlashStart still gives an
// index: FlashStart 0x08000000 and address 0x07FFFFFF give 0xFFFFFFFF & 0xFFFFF = 0xFFFFF.
uint32_t SerialIndex(const ImageState& state, uint32_t address, size_t k) {
    return (address + static_cast<uint32_t>(k) - state.FlashStart) & kSerialIndexMask;
}

}  // namespace

std::array<uint32_t, kSerialNumberBytes> SerialNumberIndices(const ImageState& state, uint32_t address) {
    std::array<uint32_t, kSerialNumberBytes> indices{};
    for (size_t k = 0; k < kSerialNumberBytes; ++k) indices[k] = SerialIndex(state, address, k);
    return indices;
}

uint32_t SerialLandingAddress(const ImageState& state, uint32_t address) {
    return state.FlashStart + SerialNumberIndices(state, address)[0];
}

std::optional<std::string> SerialAddressError(const ImageState& state, uint32_t address, size_t length) {
    // Computed in 64 bits so that a Flash covering the whole 32-bit space counts 0x100000000 bytes
    // instead of wrapping to 0.
    const uint64_t flashBytes = uint64_t{state.FlashEnd} - state.FlashStart + 1;
    const uint32_t first = SerialIndex(state, address, 0);
    // Each index is masked on its own, so a run that crosses a multiple of 0x100000 wraps and its
    // last index is no longer first + length - 1. A length of 0 is checked like one byte.
    const uint32_t last = SerialIndex(state, address, length ? length - 1 : 0);
    const bool inOrder = last == first + (length ? length - 1 : 0);
    // A FlashEnd below FlashStart means the chip has no Flash, and any address is refused.
    if (state.FlashEnd >= state.FlashStart && inOrder && last < flashBytes) return {};
    char text[200];
    std::snprintf(text, sizeof text,
                  "serial number address 0x%08X lands at 0x%08X, outside the chip's Flash 0x%08X..0x%08X", address,
                  SerialLandingAddress(state, address), state.FlashStart, state.FlashEnd);
    return text;
}

std::array<uint8_t, kSerialNumberBytes> SerialNumberBytes(uint32_t value, bool bigEndian) {
    std::array<uint8_t, kSerialNumberBytes> bytes{};
    for (int k = 0; k < kSerialNumberBytes; ++k) {
        // For 0x12345678 this gives 12 34 56 78 when bigEndian, otherwise 78 56 34 12.
        const int shift = bigEndian ? 8 * (kSerialNumberBytes - 1 - k) : 8 * k;
        bytes[k] = static_cast<uint8_t>(value >> shift);
    }
    return bytes;
}

ChipImage MakeChipImage(const ImageBuffers& buffers, const ImageState& state, uint32_t value, uint32_t address,
                        bool bigEndian) {
    const auto bytes = SerialNumberBytes(value, bigEndian);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return MakeChipImage(buffers, state, SerialValue{{bytes.begin(), bytes.end()}, text}, address);
}

ChipImage MakeChipImage(const ImageBuffers& buffers, const ImageState& state, SerialValue value, uint32_t address) {
    ChipImage chip;
    chip.Flash = buffers.Flash;
    for (size_t k = 0; k < value.Bytes.size(); ++k) {
        const uint32_t index = SerialIndex(state, address, k);
        // A byte whose index falls past the copied Flash is not written.
        if (index < chip.Flash.size()) chip.Flash[index] = value.Bytes[k];
    }
    chip.Serial = std::move(value);
    // The checksums cover FileStart..FileEnd of this chip's copy, so they include the serial bytes
    // only where those fall inside that range. An empty range gives the checksums of no bytes.
    const IndexRange range = FlashIndexRange(state, state.FileStart, state.FileEnd);
    const std::span<const uint8_t> checked =
        range.empty() ? std::span<const uint8_t>()
                      : std::span<const uint8_t>(chip.Flash).subspan(range.begin, range.end - range.begin);
    chip.FlashCrc = Crc16CcittFalse(checked);
    chip.FlashSum = TwosComplement(ByteSum16(checked));
    return chip;
}

}  // namespace image
