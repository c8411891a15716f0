#pragma once
// How the serial-number edits show a number: unsigned decimal ("%u") when
// "序列号十进制显示" is ticked, else "0x%08X"; and how they are read: a
// number that fits 32 bits, nothing dropped.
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

// A field's number from its text, strictly: kit::ConvertError for a text
// that is not a number ("'x' is not a valid integer value") and for one
// outside min..max ("NAME 65536 is out of range (0..65535)"); a value is
// never cut to fit its field.
uint32_t FieldNumber(const std::string& text, const std::string& name, uint32_t min, uint32_t max);
// The name an edit's range errors give: its caption without the colon.
std::string FieldName(const kit::Control& control);

// Throws kit::ConvertError for a text that is not a number or does not fit 32 bits.
inline uint32_t SerialValue(const kit::Edit& edit) { return FieldNumber(edit.text(), FieldName(edit), 0, 0xFFFFFFFF); }

}  // namespace app
