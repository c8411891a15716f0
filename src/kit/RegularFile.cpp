#include "kit/RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kit/System.h"

namespace kit {

namespace {

FileRead Fault(FileFault fault, std::string reason) {
    FileRead read;
    read.fault = fault;
    read.reason = std::move(reason);
    return read;
}

// The length of the line that ends (or is still open) at the end of
// [from, to), given the length it had before from; the number of line
// feeds is counted into lines.
size_t LineLengthAfter(const char* from, const char* to, size_t before, size_t& longest, uint64_t& lines,
                       uint64_t& longestLine) {
    size_t length = before;
    for (const char* at = from; at != to;) {
        const char* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(to - at)));
        const size_t run = static_cast<size_t>((feed ? feed : to) - at);
        length += run;
        if (length > longest) {
            longest = length;
            longestLine = lines + 1;
        }
        if (!feed) break;
        ++lines;
        length = 0;
        at = feed + 1;
    }
    return length;
}

}  // namespace

std::string SizeBoundText(uint64_t bytes) { return std::to_string(bytes) + " bytes"; }

FileRead ReadRegularFile(const std::string& path, uint64_t maxBytes, size_t maxLineBytes) {
    const int fd = OpenRegularForReading(path);
    if (fd == kNotRegularFile) return Fault(FileFault::NotRegular, "not a regular file");
    if (fd < 0) {
        const int error = errno;
        return Fault(error == ENOENT ? FileFault::Missing : FileFault::CannotOpen,
                     std::string(kCannotOpen) + std::strerror(error));
    }
    struct stat st {};
    const uint64_t size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    const std::string tooLarge = "larger than " + SizeBoundText(maxBytes);
    if (size > maxBytes) {
        ::close(fd);
        return Fault(FileFault::TooLarge, tooLarge);
    }
    FileRead read;
    // One byte more than the size, so the read that finds the end needs no
    // growth; a file that grows while it is read grows the buffer, up to
    // one byte past the bound.
    const uint64_t cap = maxBytes + 1;
    read.bytes.resize(static_cast<size_t>(std::min<uint64_t>(size + 1, cap)));
    size_t got = 0, line = 0, longest = 0;
    uint64_t lines = 0, longestLine = 0;
    for (;;) {
        if (got == read.bytes.size()) {
            if (got >= cap) break;
            read.bytes.resize(static_cast<size_t>(std::min<uint64_t>(cap, got + std::max<size_t>(got / 2, 65536))));
        }
        const ssize_t n = ::read(fd, read.bytes.data() + got, static_cast<unsigned>(read.bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return Fault(FileFault::CannotRead, std::string("cannot read it: ") + std::strerror(error));
        }
        if (n == 0) break;
        if (maxLineBytes > 0) {
            line = LineLengthAfter(read.bytes.data() + got, read.bytes.data() + got + n, line, longest, lines,
                                   longestLine);
            if (longest > maxLineBytes) {
                ::close(fd);
                return Fault(FileFault::LineTooLong,
                             "line " + std::to_string(longestLine) + " is longer than " + SizeBoundText(maxLineBytes));
            }
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got > maxBytes) return Fault(FileFault::TooLarge, tooLarge);
    read.bytes.resize(got);
    return read;
}

}  // namespace kit
