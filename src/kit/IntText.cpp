/*
 * Turns text into 32- or 64-bit integers: one parser checks leading blanks, a sign, a "$" or "0x"
 * prefix and the digits against the width's limit. The Try functions return an empty optional on
 * bad input, and the StrTo functions throw ConvertError quoting the text.
 */
#include "kit/IntText.h"

namespace kit {

namespace {

// Parses like the classic Pascal Val: hexadecimal may use the whole unsigned
// range of the width (so "$FFFFFFFF" is -1 as 32 bits), decimal must fit the
// signed range.
std::optional<int64_t> parse(const std::string& text, int bits) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Nothing left after the blanks, sign or prefix, as in "-" or "0x", is not a number; trailing
    // blanks fail below as bad digits.
    if (i >= text.size()) return std::nullopt;

    // For 32 bits, decimal allows 2147483647, or 2147483648 when negative. Hex allows 4294967295
    // either way, so "-$1" negates 1 to 0xFFFFFFFF and ends as -1.
    const unsigned __int128 limit =
        hex ? ((unsigned __int128)1 << bits) - 1 : ((unsigned __int128)1 << (bits - 1)) - (negative ? 0 : 1);
    unsigned __int128 value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
        // Checking after every digit keeps value below the limit times 16 plus 15, well inside 128
        // bits.
        if (value > limit) return std::nullopt;
    }
    const uint64_t mask = bits == 64 ? ~0ull : ((1ull << bits) - 1);
    uint64_t raw = static_cast<uint64_t>(value) & mask;
    if (negative) raw = (0 - raw) & mask;
    // The low 32 bits are read as signed: 0x80000000 from "-2147483648" becomes -2147483648.
    if (bits == 32) return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(raw)));
    return static_cast<int64_t>(raw);
}

}  // namespace

ConvertError::ConvertError(const std::string& text)
    : std::runtime_error("'" + text + "' is not a valid integer value") {}

// The private Verbatim tag keeps the message from being wrapped in the quoting text.
ConvertError ConvertError::OutOfRange(const std::string& message) { return ConvertError(Verbatim{}, message); }

std::optional<int32_t> TryStrToInt(const std::string& text) {
    auto v = parse(text, 32);
    if (!v) return std::nullopt;
    return static_cast<int32_t>(*v);
}

std::optional<int64_t> TryStrToInt64(const std::string& text) { return parse(text, 64); }

int32_t StrToInt(const std::string& text) {
    auto v = TryStrToInt(text);
    if (!v) throw ConvertError(text);
    return *v;
}

int64_t StrToInt64(const std::string& text) {
    auto v = TryStrToInt64(text);
    if (!v) throw ConvertError(text);
    return *v;
}

}  // namespace kit
