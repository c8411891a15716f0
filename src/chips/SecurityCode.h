#pragma once
// The security authentication code of the HC32F46x protection: typed as
// hexadecimal byte pairs separated by blanks, stored one byte per pair.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace chips {

// Reads the text left to right with one pending digit: a blank ends a lone
// digit as a whole byte (0x0N), a second digit completes a pair, a digit
// left at the end counts as the high nibble. Non-hexadecimal characters
// count as the digit 0; nothing is rejected. Bytes go to out[0], out[1], ...
// and stop when out is full. Returns how many were stored.
size_t ParseSecurityCode(std::string_view text, std::span<uint8_t> out);

// Each byte as two upper-case hexadecimal digits and a blank.
std::string FormatSecurityCode(std::span<const uint8_t> bytes);

}  // namespace chips
