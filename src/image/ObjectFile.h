#pragma once
// What every object-file reader and writer shares: the destination of a load,
// its result, the error of a file that cannot be used, and the fill that
// clears a buffer before a fresh load.
//
// A load happens in two steps: the whole file is read and checked first, and
// only a file without fault is copied into the destination. A faulty file
// therefore changes nothing. Data outside the destination are no fault of the
// file: they are left out and reported as skipped address ranges.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace image {

// Inclusive range of target addresses. Addresses are 64-bit so that a record
// near the top of the 32-bit space cannot wrap round to address 0.
struct AddressRange {
    uint64_t First = 0;
    uint64_t Last = 0;
    bool operator==(const AddressRange&) const = default;
};

// A fault of a file the operator chose: names the file and, for the text
// formats, the 1-based line.
struct FileError {
    std::string File;
    size_t Line = 0;  // 0: not tied to a line (cannot open, read or write)
    std::string Message;

    // "FILE:LINE: message", or "FILE: message" without a line.
    std::string Text() const;
    bool operator==(const FileError&) const = default;
};

// Where a load writes: Buffer[i] holds target address BaseAddress + i.
// Nothing is ever written outside Buffer.
struct LoadTarget {
    std::span<uint8_t> Buffer;
    uint64_t BaseAddress = 0;
};

struct LoadResult {
    bool Stored = false;       // at least one byte went into the buffer
    uint64_t First = 0;        // lowest address stored (valid when Stored)
    uint64_t Last = 0;         // highest address stored (valid when Stored)
    uint64_t BytesStored = 0;  // data bytes copied (overlaps counted each time)
    // Data addresses of the file that lie outside the buffer, ascending,
    // overlapping and adjacent ranges merged.
    std::vector<AddressRange> Skipped;
    // The addresses stored, merged in the same way (First..Last may span gaps).
    std::vector<AddressRange> StoredRanges;
    // Binary files only: bytes beyond the end of the buffer that were not loaded.
    uint64_t CutBytes = 0;
};

struct LoadOutcome {
    std::optional<FileError> Error;  // set: the destination is unchanged
    LoadResult Result;
    bool Ok() const { return !Error.has_value(); }
};

// buffer[0..lastIndex] := fill, bounded by the buffer's size.
void FillBuffer(std::span<uint8_t> buffer, size_t lastIndex, uint8_t fill);

// "0x00400000-0x004000FF, 0x08000000-0x0800000F" for a log line.
std::string FormatRanges(const std::vector<AddressRange>& ranges);

// Reads at most limit bytes from the start of a regular file into contents;
// fileSize, when given, gets the file's size as it was opened. The error
// names the file and the reason.
std::optional<FileError> ReadFileStart(const std::string& path, size_t limit, std::string& contents,
                                       size_t* fileSize = nullptr);
// Reads a whole regular file of at most maxBytes into contents; a larger
// file is refused ("larger than N bytes") without being read.
std::optional<FileError> ReadWholeFile(const std::string& path, std::string& contents, uint64_t maxBytes);
// The bound of a text object file (Intel HEX, S-record): a full 4 MB
// image in either form takes well under half of it.
inline constexpr uint64_t kMaxTextObjectFileBytes = 64ull << 20;

}  // namespace image
