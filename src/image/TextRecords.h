#pragma once
// Helpers shared by the Intel HEX and S-record readers and writers: hex digit
// tables, the line scanner and the collection of data runs that is checked
// as a whole before anything reaches the destination.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/ObjectFile.h"

namespace image::records {

constexpr std::array<uint8_t, 256> MakeHexValues() {
    std::array<uint8_t, 256> table{};
    for (auto& v : table) v = 0xFF;
    for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<uint8_t>(c - 'a' + 10);
    return table;
}

constexpr std::array<std::array<char, 2>, 256> MakeHexPairs() {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> table{};
    for (int v = 0; v < 256; ++v) table[v] = {kDigits[v >> 4], kDigits[v & 15]};
    return table;
}

// Value of a hex digit, 0xFF for every other character.
inline constexpr std::array<uint8_t, 256> kHexValue = MakeHexValues();
// Two upper-case hex digits of each byte value.
inline constexpr std::array<std::array<char, 2>, 256> kHexPair = MakeHexPairs();

inline char* PutHexByte(char* out, uint8_t value) {
    out[0] = kHexPair[value][0];
    out[1] = kHexPair[value][1];
    return out + 2;
}

// "0x" and two upper-case hex digits, for messages.
inline std::string HexByteMessage(uint8_t value) { return {'0', 'x', kHexPair[value][0], kHexPair[value][1]}; }

// 'G' for a printable character, 0x07 for any other, for messages.
std::string CharacterName(unsigned char c);

// One line of a text file without its line end and surrounding blanks.
struct Line {
    const char* Text = nullptr;
    size_t Length = 0;
    size_t Column = 1;  // 1-based column of Text[0] in the file's line
    size_t Number = 0;  // 1-based line number
};

// Walks a file's lines; accepts LF and CR LF.
class LineScanner {
public:
    explicit LineScanner(std::string_view text) : text_(text) {}
    bool Next(Line& line);
    size_t LinesSeen() const { return number_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t number_ = 0;
};

// Decodes the hex digit pairs of a record body into out (room for
// maxBytes). Returns an empty string, or the message of the first fault
// (non-hex character, odd digit count, too long).
std::string DecodeHex(const Line& line, size_t from, uint8_t* out, size_t maxBytes, size_t& count);

// Data bytes of a file in file order, gathered before anything is stored.
class DataRuns {
public:
    explicit DataRuns(size_t capacityHint);
    void Add(uint64_t address, const uint8_t* data, size_t length);
    // Copies every run into the target in file order (a later record
    // overwrites an earlier one) and reports what was stored and skipped.
    LoadResult ApplyTo(const LoadTarget& target) const;

private:
    struct Run {
        uint64_t Address;
        size_t Offset;
        size_t Length;
    };
    void Grow(size_t needed);

    std::unique_ptr<uint8_t[]> bytes_;
    size_t capacity_ = 0;
    size_t used_ = 0;
    std::vector<Run> runs_;
};

// Merges overlapping and adjacent ranges, ascending.
std::vector<AddressRange> MergeRanges(std::vector<AddressRange> ranges);

}  // namespace image::records
