#pragma once
// Raw binary object files: the bytes in file order, nothing else.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/ObjectFile.h"

namespace image {

// Stores bytes one after the other from target.Buffer[offset] on, bounded by
// the space left in the buffer. What does not fit is not loaded and counted
// in Result.CutBytes (an offset at or past the end cuts everything). First
// and Last are the addresses (BaseAddress + index) of the first and last
// byte stored.
LoadResult ReadBinary(std::span<const uint8_t> bytes, const LoadTarget& target, size_t offset);

// Reads the file at path and loads it as ReadBinary does. Only the part that
// fits is read into memory; the file is read completely before the buffer
// changes, so a read error leaves it untouched.
LoadOutcome LoadBinaryFile(const std::string& path, const LoadTarget& target, size_t offset);

// buffer[firstIndex..lastIndex] (inclusive), cut to the buffer's size.
std::vector<uint8_t> WriteBinary(std::span<const uint8_t> buffer, size_t firstIndex, size_t lastIndex);

// WriteBinary saved to path through kit::WriteFileAtomically.
std::optional<FileError> SaveBinaryFile(const std::string& path, std::span<const uint8_t> buffer, size_t firstIndex,
                                        size_t lastIndex);

}  // namespace image
