#pragma once
// Motorola S-record object files: reader and writer.
//
// Reader: S0 header (ignored), S1/S2/S3 data with 16/24/32-bit addresses,
// S5/S6 record counts (checked against the data records before them), S7/S8/S9
// terminators. Every record's length and checksum are checked; blank lines
// are ignored; anything after the terminator is ignored; a file without a
// terminator is refused. Upper- or lower-case digits, LF or CR LF line ends.
//
// Writer: an S0 header, then S1, S2 or S3 records (chosen by the highest
// address written) of 16 data bytes, then the matching S9, S8 or S7
// terminator; upper-case digits, CR LF line ends.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image/ObjectFile.h"

namespace image {

// Checks the whole text, then stores each data byte of address A at
// target.Buffer[A - target.BaseAddress]. fileName is used in messages only.
LoadOutcome ReadSRecord(std::string_view text, const std::string& fileName, const LoadTarget& target);

// Reads the file at path whole and loads it as ReadSRecord does.
LoadOutcome LoadSRecordFile(const std::string& path, const LoadTarget& target);

// The bytes of addresses first..last (inclusive) as S-record text, where
// buffer[0] holds address bufferBase. The range is cut to what the buffer
// holds and to the 32-bit address space. header (at most 64 bytes used)
// goes into the S0 record. The terminator's start address is 0.
std::string WriteSRecord(std::span<const uint8_t> buffer, uint64_t bufferBase, uint64_t first, uint64_t last,
                         std::string_view header = {});

// WriteSRecord saved to path through kit::WriteFileAtomically.
std::optional<FileError> SaveSRecordFile(const std::string& path, std::span<const uint8_t> buffer, uint64_t bufferBase,
                                         uint64_t first, uint64_t last, std::string_view header = {});

}  // namespace image
