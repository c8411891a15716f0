/*
 * Builds JSON text for the command output. JsonString quotes and escapes a string; well-formed
 * UTF-8 passes through, and any other byte at or above 0x80 is replaced. JsonObject appends
 * comma-separated key:value pairs to body_ through Key, and each Add returns the object so calls
 * can be chained.
 */
#include "cli/Json.h"

#include <cmath>
#include <cstdio>

namespace cli {

namespace {

// Length of the well-formed UTF-8 sequence at text[i], 0 when it is not one.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    // Lead bytes 0xC0, 0xC1 and anything above 0xF4 are refused. For example, "é" is C3 A9: its
    // lead is in the two-byte range and A9 is a continuation byte, so the length is 2.
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    // A sequence cut off by the end of the text counts as not well formed.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            // Bytes that are not UTF-8 (a file name from elsewhere) must not
            // make the line unreadable: each becomes U+FFFD.
            const size_t length = Utf8SequenceLength(text, i);
            if (length == 0) {
                // Only the single offending byte is replaced; the bytes after it are examined
                // again on the next passes, so a lone A9 becomes one U+FFFD.
                out += "\ufffd";
            } else {
                out.append(text.substr(i, length));
                // length - 1, because the loop's own ++i steps past the last byte of the sequence.
                i += length - 1;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

void JsonObject::Key(std::string_view key) {
    // A comma goes only before the second and later keys.
    if (!body_.empty()) body_ += ',';
    body_ += JsonString(key);
    body_ += ':';
}

JsonObject& JsonObject::Add(std::string_view key, std::string_view text) {
    Key(key);
    body_ += JsonString(text);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, int64_t number) {
    Key(key);
    body_ += std::to_string(number);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, double number) {
    Key(key);
    char text[32];
    // NaN and infinities are written as 0, because JSON has no literal for them; other values keep
    // up to 10 significant digits.
    std::snprintf(text, sizeof text, "%.10g", std::isfinite(number) ? number : 0.0);
    body_ += text;
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, uint64_t number) {
    Key(key);
    body_ += std::to_string(number);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, bool value) {
    Key(key);
    body_ += value ? "true" : "false";
    return *this;
}

// An empty vector gives [].
JsonObject& JsonObject::AddNumbers(std::string_view key, const std::vector<int64_t>& numbers) {
    Key(key);
    body_ += '[';
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i) body_ += ',';
        body_ += std::to_string(numbers[i]);
    }
    body_ += ']';
    return *this;
}

}  // namespace cli
