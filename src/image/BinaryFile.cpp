#include "image/BinaryFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kit/AtomicFile.h"
#include "kit/System.h"

namespace image {

LoadResult ReadBinary(std::span<const uint8_t> bytes, const LoadTarget& target, size_t offset) {
    LoadResult result;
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
    auto fail = [&](const char* what, int error) {
        outcome.Error = FileError{path, 0, std::string(what) + ": " + std::strerror(error)};
        return outcome;
    };
    const int fd = kit::OpenForReading(path);
    if (fd < 0) return fail("cannot open the file", errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        outcome.Error = FileError{path, 0, "not a regular file"};
        return outcome;
    }
    const size_t space = offset < target.Buffer.size() ? target.Buffer.size() - offset : 0;
    const size_t fileSize = static_cast<size_t>(st.st_size);
    std::vector<uint8_t> bytes(std::min(space, fileSize));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return fail("cannot read the file", error);
        }
        if (n == 0) break;  // the file shrank while being read
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    outcome.Result = ReadBinary(bytes, target, offset);
    outcome.Result.CutBytes = fileSize > got ? fileSize - got : 0;
    return outcome;
}

std::vector<uint8_t> WriteBinary(std::span<const uint8_t> buffer, size_t firstIndex, size_t lastIndex) {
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
