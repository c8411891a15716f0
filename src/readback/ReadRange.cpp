/*
 * Converts and stores the operator's read range and formats its stored address for display.
 */
#include "readback/ReadRange.h"

#include <algorithm>
#include <cstdio>

#include "kit/IntText.h"

namespace readback {

uint16_t ClampReadLength(int64_t length) {
    return static_cast<uint16_t>(std::clamp(length, kMinReadLength, kMaxReadLength));
}

std::string ReadAddressText(const ReadBackRange& range) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", range.ReadBackAddress);
    return text;
}

void SetReadRange(ReadBackRange& range, const std::string& addressText, int64_t length) {
    // The address is converted before either field is written, so a conversion that throws leaves
    // the range as it was; a typed 0x12345678 is stored as 0x12345670.
    const auto address = static_cast<uint32_t>(kit::StrToInt(addressText));
    range.ReadBackAddress = address & kReadAddressAlign;
    range.ReadBackLength = ClampReadLength(length);
}

}  // namespace readback
