#pragma once
// How the serial-number edits show a number: unsigned decimal ("%u") when
// "序列号十进制显示" is ticked, else "0x%08X"; and how they are read: a 64-bit
// integer text of which the low 32 bits count.
#include <cstdint>
#include <cstdio>
#include <string>

#include "kit/Controls.h"
#include "kit/IntText.h"

namespace app {

inline std::string SerialText(uint32_t value, bool decimal) {
    char text[16];
    std::snprintf(text, sizeof text, decimal ? "%u" : "0x%08X", value);
    return text;
}

// Throws kit::ConvertError for a text that is not a number.
inline uint32_t SerialValue(const kit::Edit& edit) { return static_cast<uint32_t>(kit::StrToInt64(edit.text())); }

}  // namespace app
