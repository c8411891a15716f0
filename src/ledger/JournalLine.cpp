/*
 * Builds and checks the journal's lines. Seal appends the mark and the body's CRC-32 as eight
 * lowercase hexadecimal digits, and Unseal strips them again and returns the body only when the
 * digits are exactly those Seal would write. Escape turns every byte the line format reserves into
 * %XX, so Split can cut bodies at spaces and lists at commas; Unescape undoes it. Hex and the two
 * parsers write and read the numbers. The eight CRC tables are computed at compile time and are
 * only read afterwards.
 */
#include "ledger/JournalLine.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace ledger::journal {

namespace {

// CRC-32 (IEEE 802.3, reflected), eight bytes a step: table k gives a
// byte's share k bytes before the end of the eight.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

// Table 0 is the one-byte table: each entry is the byte run through eight reflected shift-and-xor
// steps. Table k is table k-1 advanced by one more zero byte, so a byte k places before the end of
// an eight-byte block costs a single lookup.
constexpr CrcTables MakeCrcTables() {
    CrcTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t k = 1; k < 8; ++k) tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    return tables;
}

constexpr CrcTables kCrc = MakeCrcTables();
constexpr std::string_view kSealMark = " *";
constexpr size_t kSealDigits = 8;

bool NeedsEscape(unsigned char c) { return c <= 0x20 || c == 0x7F || c == '%' || c == '*' || c == ','; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

uint32_t Crc32(std::string_view bytes) {
    uint32_t c = 0xFFFFFFFFu;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
        // The first four bytes are xored into the running check as a little-endian word. The other
        // four enter on their own, each through the table for its distance from the block's end.
        const uint32_t low = c ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
        c = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^ kCrc[4][low >> 24] ^
            kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
    }
    // The fewer than eight bytes left go one at a time. An empty input gives 0, since the two
    // inversions cancel.
    for (; n > 0; --n, ++p) c = kCrc[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string Seal(std::string_view body) {
    char check[16];
    // Lowercase digits, the only spelling Unseal accepts.
    std::snprintf(check, sizeof check, "%08x", Crc32(body));
    std::string line;
    line.reserve(body.size() + kSealMark.size() + kSealDigits + 1);
    line.append(body).append(kSealMark).append(check).push_back('\n');
    return line;
}

std::optional<std::string_view> Unseal(std::string_view line) {
    // A last line read without its '\n' is checked the same way.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (line.size() < kSealMark.size() + kSealDigits) return std::nullopt;
    const std::string_view body = line.substr(0, line.size() - kSealMark.size() - kSealDigits);
    if (line.substr(body.size(), kSealMark.size()) != kSealMark) return std::nullopt;
    const std::string_view digits = line.substr(line.size() - kSealDigits);
    uint32_t check = 0;
    for (const char c : digits) {
        const int d = HexDigit(c);
        // HexDigit also reads uppercase digits; refusing them here leaves one valid spelling for
        // each check value.
        if (d < 0 || (c >= 'A' && c <= 'F')) return std::nullopt;
        check = check << 4 | static_cast<uint32_t>(d);
    }
    if (check != Crc32(body)) return std::nullopt;
    return body;
}

std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (NeedsEscape(static_cast<unsigned char>(c))) {
            char code[4];
            // '%' and two uppercase digits: a space becomes %20, a comma %2C.
            std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
            out += code;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out.push_back(field[i]);
            continue;
        }
        // A '%' needs two characters after it, so a field ending in '%' or in '%4' is rejected.
        if (i + 2 >= field.size()) return std::nullopt;
        const int high = HexDigit(field[i + 1]), low = HexDigit(field[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high << 4 | low));
        i += 2;
    }
    return out;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    Split(text, separator, fields);
    return fields;
}

// Never yields zero fields: an empty text gives one empty field, and 'a,,b' gives 'a', '' and 'b'.
void Split(std::string_view text, char separator, std::vector<std::string_view>& fields) {
    fields.clear();
    size_t from = 0;
    while (true) {
        const size_t at = text.find(separator, from);
        fields.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
}

std::string Hex(uint64_t value) {
    char text[24];
    // Lowercase, without leading zeros: 0 gives '0', and 1<<32 gives '100000000'.
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

std::optional<uint32_t> ParseHex(std::string_view field) {
    uint32_t value = 0;
    // Eight digits are the most a 32-bit value can need.
    if (field.empty() || field.size() > 8) return std::nullopt;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
    // A trailing byte fails the parse, so '1a ' and '1x' both give nullopt.
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

std::optional<uint32_t> ParseDecimal(std::string_view field) {
    uint32_t value = 0;
    if (field.empty()) return std::nullopt;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, 10);
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

}  // namespace ledger::journal
