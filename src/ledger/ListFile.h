#pragma once
// A list series' file: one value a line, each written into one chip. A
// value is a number (decimal, or hexadecimal after "0x"; four bytes in the
// scheme's byte order) or hexadecimal bytes of one length for the whole
// list ("00:11:22:33:44:55", "00-11-...", "001122334455"). Blank lines and
// lines starting with '#' hold no value but keep their numbers. A list is
// numbers only when every value reads as one; a value that only reads as
// bytes (hex letters, separators, a leading zero, more than ten digits)
// makes every value bytes. A value that repeats another is refused.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ledger {

inline constexpr uint64_t kMaxListFileBytes = 16u << 20;
inline constexpr size_t kMaxListLineBytes = 4096;
inline constexpr size_t kMaxListValueBytes = 64;

struct ListValue {
    int Line = 0;  // from 1
    std::optional<uint32_t> Number;
    std::vector<uint8_t> Bytes;     // as the chip gets it
    std::array<uint8_t, 32> Sha{};  // of the line's text, blanks at its ends left out
};

// What tells a changed file from the one read: its size and time.
struct FileStamp {
    uint64_t Size = 0;
    int64_t Time = 0;
    bool operator==(const FileStamp&) const = default;
};

struct ListFileContent {
    std::vector<ListValue> Values;  // in line order
    FileStamp Stamp;
};

// Reads and checks the list (a regular file of at most kMaxListFileBytes,
// lines of at most kMaxListLineBytes); the path is UTF-8. An error text
// naming the file (and the line) when it cannot be used.
std::optional<std::string> ReadListFile(const std::string& path, bool bigEndian, ListFileContent& content);
std::optional<FileStamp> StampOf(const std::string& path);

std::string HexText(const std::array<uint8_t, 32>& sha);

}  // namespace ledger
