/*
 * Helpers shared by the object-file readers and writers. They cover the text of a file error, the
 * fill of a buffer, and the log text of address ranges. Two file readers also live here:
 * ReadFileStart reads a bounded prefix through a raw descriptor and grows its buffer as needed,
 * while ReadWholeFile hands the work to kit::ReadRegularFile and turns its faults into a
 * FileError.
 */
#include "image/ObjectFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "kit/RegularFile.h"
#include "kit/System.h"

namespace image {

std::string FileError::Text() const {
    if (Line == 0) return File + ": " + Message;
    return File + ":" + std::to_string(Line) + ": " + Message;
}

void FillBuffer(std::span<uint8_t> buffer, size_t lastIndex, uint8_t fill) {
    if (buffer.empty()) return;
    // lastIndex is clamped to the last element: with a 256-byte buffer and a lastIndex of 1000,
    // 256 bytes are filled.
    const size_t count = std::min(lastIndex, buffer.size() - 1) + 1;
    std::memset(buffer.data(), fill, count);
}

std::string FormatRanges(const std::vector<AddressRange>& ranges) {
    std::string text;
    char item[48];
    for (const auto& r : ranges) {
        if (!text.empty()) text += ", ";
        // Each bound prints as at least 8 upper-case digits and at most 16, so an item needs at
        // most 37 characters of the 48.
        std::snprintf(item, sizeof item, "0x%08" PRIX64 "-0x%08" PRIX64, r.First, r.Last);
        text += item;
    }
    return text;
}

std::optional<FileError> ReadFileStart(const std::string& path, size_t limit, std::string& contents, size_t* fileSize) {
    // A FIFO or a device is refused before anything waits on it.
    const int fd = kit::OpenRegularForReading(path);
    if (fd == kit::kNotRegularFile) return FileError{path, 0, "not a regular file"};
    if (fd < 0) return FileError{path, 0, std::string("cannot open the file: ") + std::strerror(errno)};
    struct stat st {};
    // A failed fstat closes the descriptor and is reported in the same words as a non-regular
    // file.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return FileError{path, 0, "not a regular file"};
    }
    const size_t size = static_cast<size_t>(st.st_size);
    if (fileSize) *fileSize = size;
    contents.clear();
    // One byte more than the size, so the read that finds the end needs no
    // growth; a file that grows while it is read grows the buffer, up to limit.
    contents.resize(limit == 0 ? 0 : std::min(size, limit - 1) + 1);
    size_t got = 0;
    for (;;) {
        if (got == limit) break;
        // Grows by half or by 64 KB, whichever is more, but never past limit.
        if (got == contents.size()) contents.resize(std::min(limit, got + std::max<size_t>(got / 2, 65536)));
        const ssize_t n = ::read(fd, contents.data() + got, contents.size() - got);
        // A read cut short by a signal is retried rather than reported.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            contents.clear();
            return FileError{path, 0, std::string("cannot read the file: ") + std::strerror(error)};
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // Drops the unused tail, so contents holds exactly the bytes read.
    contents.resize(got);
    return std::nullopt;
}

std::optional<FileError> ReadWholeFile(const std::string& path, std::string& contents, uint64_t maxBytes) {
    kit::FileRead read = kit::ReadRegularFile(path, maxBytes);
    if (!read.Ok()) {
        contents.clear();
        if (read.fault == kit::FileFault::Missing || read.fault == kit::FileFault::CannotOpen)
            return FileError{path, 0, "cannot open the file: " + read.reason.substr(std::strlen(kit::kCannotOpen))};
        return FileError{path, 0, read.reason};
    }
    contents = std::move(read.bytes);
    return std::nullopt;
}

}  // namespace image
