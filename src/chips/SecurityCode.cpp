/*
 * Converts the security code between blank-separated hexadecimal text and bytes, holding one
 * pending nibble at a time while parsing.
 */
#include "chips/SecurityCode.h"

#include <optional>

namespace chips {
namespace {

uint8_t DigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
}

// A UTF-8 continuation byte belongs to the character before it.
bool IsContinuation(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

}  // namespace

size_t ParseSecurityCode(std::string_view text, std::span<uint8_t> out) {
    size_t stored = 0;
    std::optional<uint8_t> pending;
    auto store = [&](uint8_t byte) {
        if (stored < out.size()) out[stored++] = byte;
    };
    for (char c : text) {
        // Skipping continuation bytes makes a multi-byte character count as a single digit, which
        // DigitValue turns into 0.
        if (IsContinuation(c)) continue;
        if (c == ' ') {
            // A second blank in a row finds nothing pending and stores nothing; "5 6" stores 0x05
            // here and 0x60 at the end.
            if (pending) store(*pending);
            pending.reset();
        } else if (!pending) {
            pending = DigitValue(c);
        } else {
            store(static_cast<uint8_t>(*pending << 4 | DigitValue(c)));
            pending.reset();
        }
    }
    // A digit left at the end becomes the high nibble: "ABC" stores 0xAB, then 0xC0. Stores stop
    // silently once out is full.
    if (pending) store(static_cast<uint8_t>(*pending << 4));
    return stored;
}

std::string FormatSecurityCode(std::span<const uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // Three characters per byte, the last blank included, so 12 bytes give 36.
    text.reserve(bytes.size() * 3);
    for (uint8_t b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 0x0F];
        text += ' ';
    }
    return text;
}

}  // namespace chips
