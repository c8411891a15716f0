/*
 * Turns the operator's typed absolute address into an offset from flashStart, reporting
 * unparseable text as an error with offset 0.
 */
#include "image/BinOffset.h"

#include "image/Checksum.h"
#include "kit/IntText.h"

namespace image {

std::string BinAddressText(uint32_t flashStart) { return Hex8(flashStart); }

BinOffsetResult BinOffsetFromText(const std::string& addressText, uint32_t flashStart) {
    try {
        return {static_cast<uint32_t>(kit::StrToInt(addressText)) - flashStart, std::nullopt};
    } catch (const kit::ConvertError& error) {
        return {0, error.what()};
    }
}

}  // namespace image
