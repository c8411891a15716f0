#pragma once
// Where a binary object file goes: the operator types the absolute address
// of the file's first byte, which becomes BinOffset, the offset from
// FlashStart. The offset address form (app::TFormOfsAddr) asks for it.
#include <cstdint>
#include <optional>
#include <string>

namespace image {

// The address offered first: flashStart, where an offset of 0 loads.
std::string BinAddressText(uint32_t flashStart);  // "0x%0.8x"

struct BinOffsetResult {
    uint32_t offset = 0;
    // The conversion message when the text is no number (offset 0).
    std::optional<std::string> error;
};

// The typed address - flashStart. An address below flashStart wraps round,
// as the 32-bit field does; the load then finds no room and cuts the whole
// file.
BinOffsetResult BinOffsetFromText(const std::string& addressText, uint32_t flashStart);

}  // namespace image
