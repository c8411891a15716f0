#pragma once
// Intel HEX object files: reader and writer.
//
// Reader: record types 00 (data), 01 (end), 02 (extended segment address),
// 03 (start segment address), 04 (extended linear address) and 05 (start
// linear address). Every record's length and checksum are checked. 02 and 04
// each replace the previous upper address; 03 and 05 are accepted and
// ignored; blank lines are ignored; anything after the 01 record is ignored;
// a file without a 01 record is refused. Upper- or lower-case digits, LF or
// CR LF line ends.
//
// Writer: an 04 record before the first data record and at every 64 KB
// boundary, 16 data bytes per record, no record crossing a 64 KB boundary,
// an 01 record at the end; upper-case digits, CR LF line ends.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image/ObjectFile.h"

namespace image {

// Checks the whole text, then stores each data byte of address A at
// target.Buffer[A - target.BaseAddress]. fileName is used in messages only.
LoadOutcome ReadIntelHex(std::string_view text, const std::string& fileName, const LoadTarget& target);

// Reads the file at path whole and loads it as ReadIntelHex does.
LoadOutcome LoadIntelHexFile(const std::string& path, const LoadTarget& target);

// The bytes of addresses first..last (inclusive) as Intel HEX text, where
// buffer[0] holds address bufferBase. The range is cut to what the buffer
// holds and to the 32-bit address space; an empty range gives only the 01
// record.
std::string WriteIntelHex(std::span<const uint8_t> buffer, uint64_t bufferBase, uint64_t first, uint64_t last);

// WriteIntelHex saved to path through kit::WriteFileAtomically.
std::optional<FileError> SaveIntelHexFile(const std::string& path, std::span<const uint8_t> buffer, uint64_t bufferBase,
                                          uint64_t first, uint64_t last);

}  // namespace image
