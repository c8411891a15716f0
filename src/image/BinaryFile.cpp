/*
 * Loads raw binary files into an image buffer at an offset and writes an index range back out.
 * LoadBinaryFile reads only as many bytes as fit and hands them to ReadBinary. ReadBinary copies
 * them and records the one stored address range. SaveBinaryFile writes WriteBinary's slice through
 * an atomic file write.
 */
#include "image/BinaryFile.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kit/AtomicFile.h"

namespace image {

LoadResult ReadBinary(std::span<const uint8_t> bytes, const LoadTarget& target, size_t offset) {
    LoadResult result;
    // space is 0 when offset is at or past the end, so n is 0 and every byte counts as cut.
    // Example: buffer 0x1000, offset 0xFF0, 32 bytes gives space 16, n 16 and CutBytes 16.
    const size_t space = offset < target.Buffer.size() ? target.Buffer.size() - offset : 0;
    const size_t n = std::min(space, bytes.size());
    result.CutBytes = bytes.size() - n;
    if (n == 0) return result;
    std::memcpy(target.Buffer.data() + offset, bytes.data(), n);
    result.Stored = true;
    result.First = target.BaseAddress + offset;
    result.Last = result.First + n - 1;
    result.BytesStored = n;
    result.StoredRanges = {{result.First, result.Last}};
    return result;
}

LoadOutcome LoadBinaryFile(const std::string& path, const LoadTarget& target, size_t offset) {
    LoadOutcome outcome;
    // What lies beyond the buffer is never read, only counted.
    const size_t space = offset < target.Buffer.size() ? target.Buffer.size() - offset : 0;
    std::string bytes;
    size_t fileSize = 0;
    if (auto error = ReadFileStart(path, space, bytes, &fileSize)) {
        outcome.Error = std::move(error);
        return outcome;
    }
    outcome.Result = ReadBinary({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, target, offset);
    // The bytes handed to ReadBinary were already cut to space, so its CutBytes would be 0. The
    // real cut is the part of the file beyond what was read.
    outcome.Result.CutBytes = fileSize > bytes.size() ? fileSize - bytes.size() : 0;
    return outcome;
}

std::vector<uint8_t> WriteBinary(std::span<const uint8_t> buffer, size_t firstIndex, size_t lastIndex) {
    // A reversed range or a start past the buffer gives an empty vector, while a lastIndex past
    // the end is cut to the last byte.
    if (buffer.empty() || firstIndex > lastIndex || firstIndex >= buffer.size()) return {};
    const size_t last = std::min(lastIndex, buffer.size() - 1);
    return std::vector<uint8_t>(buffer.begin() + static_cast<ptrdiff_t>(firstIndex),
                                buffer.begin() + static_cast<ptrdiff_t>(last) + 1);
}

std::optional<FileError> SaveBinaryFile(const std::string& path, std::span<const uint8_t> buffer, size_t firstIndex,
                                        size_t lastIndex) {
    const std::vector<uint8_t> bytes = WriteBinary(buffer, firstIndex, lastIndex);
    if (auto error = kit::WriteFileAtomically(path, bytes)) return FileError{path, 0, *error};
    return std::nullopt;
}

}  // namespace image
