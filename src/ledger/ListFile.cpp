/*
 * Reads a list series' file into checked values, and stamps a file so a later change can be told
 * apart. ReadListFile works in two passes: the first splits the text into lines, skips blanks and
 * '#' lines and classifies each value, noting whether any line reads only as bytes. The second
 * turns every line into bytes, as hex pairs for a bytes list or as four bytes in the given order
 * otherwise. It refuses repeats by comparing those bytes. The stamp is taken before the text is
 * read.
 */
#include "ledger/ListFile.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "kit/Sha256.h"

namespace ledger {

namespace {

// Going through std::u8string makes the path's bytes read as UTF-8, whatever the system's narrow
// encoding is.
std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A trailing '\r' is dropped too, so a line ending in CRLF reads like one ending in LF.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

enum class Kind { Number, Decimal, Bytes, Bad };

struct Parsed {
    Kind kind = Kind::Bad;
    uint32_t number = 0;
};

// What the text reads as: a 0x number, a decimal (also hex bytes when its
// digits pair up), bytes only, or nothing.
Parsed Classify(std::string_view text) {
    // A Number is only "0x" followed by 1 to 8 hex digits; a bad digit or more than 8 digits gives
    // Bad, and plain "0x" falls through to the decimal test and reads as Bytes.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string_view digits = text.substr(2);
        if (digits.size() > 8) return {};
        uint32_t value = 0;
        for (const char c : digits) {
            const int d = HexDigit(c);
            if (d < 0) return {};
            value = value << 4 | static_cast<uint32_t>(d);
        }
        return {Kind::Number, value};
    }
    // A decimal has 1 to 10 digits and no leading zero, so "0012" reads as Bytes while "12" is
    // Decimal 12. Ten digits cannot overflow the 64-bit sum, and a value above 0xFFFFFFFF such as
    // "4294967296" also falls to Bytes.
    bool decimal = !text.empty() && text.size() <= 10 && (text[0] != '0' || text.size() == 1);
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            decimal = false;
            break;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (decimal && value <= 0xFFFFFFFFu) return {Kind::Decimal, static_cast<uint32_t>(value)};
    return {Kind::Bytes, 0};
}

// Hex bytes: pairs of digits, all joined or all separated by ':' or '-'.
std::optional<std::vector<uint8_t>> ParseBytes(std::string_view text) {
    std::vector<uint8_t> bytes;
    // One ':' or '-' anywhere makes every pair but the last need a separator after it, and either
    // sign may follow any pair. So "00:11-22" gives three bytes, while "00:1122" and "00:11:" are
    // refused.
    const bool separated = text.find_first_of(":-") != std::string_view::npos;
    size_t i = 0;
    while (i < text.size()) {
        if (i + 1 >= text.size()) return std::nullopt;
        const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        i += 2;
        if (separated && i < text.size()) {
            if (text[i] != ':' && text[i] != '-') return std::nullopt;
            if (++i == text.size()) return std::nullopt;
        }
    }
    if (bytes.empty() || bytes.size() > kMaxListValueBytes) return std::nullopt;
    return bytes;
}

std::vector<uint8_t> NumberBytes(uint32_t value, bool bigEndian) {
    std::vector<uint8_t> bytes(4);
    for (int i = 0; i < 4; ++i) {
        // Big endian puts the highest byte first: 0x11223344 gives 11 22 33 44, and little endian
        // gives 44 33 22 11.
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        bytes[i] = static_cast<uint8_t>(value >> shift);
    }
    return bytes;
}

}  // namespace

std::string HexText(const std::array<uint8_t, 32>& sha) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : sha) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

// Any filesystem error gives nullopt; the time is the file clock's raw tick count, so it only
// compares with stamps taken the same way.
std::optional<FileStamp> StampOf(const std::string& path) {
    std::error_code error;
    const auto where = PathOf(path);
    const auto size = std::filesystem::file_size(where, error);
    if (error) return std::nullopt;
    const auto time = std::filesystem::last_write_time(where, error);
    if (error) return std::nullopt;
    return FileStamp{static_cast<uint64_t>(size), static_cast<int64_t>(time.time_since_epoch().count())};
}

std::optional<std::string> ReadListFile(const std::string& path, bool bigEndian, ListFileContent& content) {
    const std::string name = "list " + path;
    const auto where = PathOf(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(where, error)) return name + ": not a regular file";
    const auto stamp = StampOf(path);
    if (!stamp) return name + ": cannot read it";
    // The size is checked from the stamp before reading and again after it, since the file can
    // grow between the two.
    if (stamp->Size > kMaxListFileBytes)
        return name + ": larger than " + std::to_string(kMaxListFileBytes >> 20) + " MiB";
    std::ifstream in(where, std::ios::binary);
    if (!in) return name + ": cannot open it";
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    if (text.size() > kMaxListFileBytes)
        return name + ": larger than " + std::to_string(kMaxListFileBytes >> 20) + " MiB";

    struct Line {
        int number;
        std::string_view text;
        Parsed parsed;
    };
    std::vector<Line> lines;
    bool bytesList = false;
    int lineNumber = 0;
    // A last line without '\n' still counts; a final '\n' opens no extra line, because the loop
    // stops once from reaches the end.
    for (size_t from = 0; from < text.size();) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        ++lineNumber;
        const std::string_view raw(text.data() + from, end - from);
        from = end + 1;
        if (raw.size() > kMaxListLineBytes)
            return name + ": line " + std::to_string(lineNumber) + " is longer than " +
                   std::to_string(kMaxListLineBytes) + " bytes";
        const std::string_view value = Trimmed(raw);
        // Skipped lines still advance lineNumber, so messages and ListValue::Line give the file's
        // own line numbers.
        if (value.empty() || value.front() == '#') continue;
        const Parsed parsed = Classify(value);
        // One Bytes line turns the whole list into bytes; a Decimal line then has its digits read
        // again as hex pairs, so "12" becomes the byte 0x12 and "123" is refused.
        if (parsed.kind == Kind::Bytes) bytesList = true;
        lines.push_back({lineNumber, value, parsed});
    }

    // Values is cleared only here, so every failure before this point leaves content as it was.
    content.Values.clear();
    content.Stamp = *stamp;
    std::map<std::vector<uint8_t>, int> seen;
    size_t length = 0;
    int lengthLine = 0;
    for (const Line& line : lines) {
        const std::string at = name + ": line " + std::to_string(line.number);
        ListValue value;
        value.Line = line.number;
        // The hash covers the trimmed text, so blanks around a value do not change it.
        value.Sha = kit::Sha256(line.text);
        if (bytesList) {
            if (line.parsed.kind == Kind::Number)
                return at + ": a number in a list of hexadecimal bytes (line " + std::to_string(lines.front().number) +
                       " on)";
            const auto bytes = ParseBytes(line.text);
            if (!bytes) return at + ": not a number or hexadecimal bytes";
            if (length == 0) {
                length = bytes->size();
                lengthLine = line.number;
            } else if (bytes->size() != length) {
                return at + " has " + std::to_string(bytes->size()) + " bytes; line " + std::to_string(lengthLine) +
                       " has " + std::to_string(length);
            }
            value.Bytes = *bytes;
        } else {
            value.Number = line.parsed.number;
            value.Bytes = NumberBytes(line.parsed.number, bigEndian);
        }
        // Repeats are found on the bytes the chip would get, so in a numbers list "16" and "0x10"
        // collide; the message names the earlier line that held the value.
        const auto [it, added] = seen.emplace(value.Bytes, line.number);
        if (!added) return at + " repeats the value of line " + std::to_string(it->second);
        content.Values.push_back(std::move(value));
    }
    // A file holding only blanks and comments is refused.
    if (content.Values.empty()) return name + ": holds no value";
    return std::nullopt;
}

}  // namespace ledger
