// A file or a pipe read with a deadline on Windows: PeekNamedPipe and
// ReadFile on the pipe's handle.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "kit/RegularFile.h"
#include "kit/System.h"

namespace kit {

FileRead ReadFileOrPipe(const std::string& path, size_t maxBytes, std::chrono::milliseconds wait) {
    FileRead read;
    const auto fail = [&read](FileFault fault, std::string reason) {
        read.fault = fault;
        read.reason = std::move(reason);
        read.bytes.clear();
        return read;
    };
    const int fd = OpenForReading(path);
    if (fd < 0) {
        const int error = errno;
        // The open's errno tells Missing (ENOENT) from CannotOpen.
        return fail(error == ENOENT ? FileFault::Missing : FileFault::CannotOpen,
                    std::string(kCannotOpen) + std::strerror(error));
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    const DWORD type = GetFileType(handle);
    // A disk file is closed and read again through ReadRegularFile, so it gets that reader's
    // checks and size bound.
    if (type == FILE_TYPE_DISK) {
        ::_close(fd);
        return ReadRegularFile(path, maxBytes);
    }
    // Character devices, such as the console, and unknown types are refused.
    if (type != FILE_TYPE_PIPE) {
        ::_close(fd);
        return fail(FileFault::NotRegular, "neither a regular file nor a pipe");
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool ended = false;
    // The pipe is polled. PeekNamedPipe reports waiting bytes without blocking, so the deadline is
    // checked between reads, at least every 20 ms while nothing comes.
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        DWORD available = 0;
        if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) {
            // PeekNamedPipe fails once the writer has closed; that counts as an end only when
            // something came.
            ended = !read.bytes.empty();  // the writer closed its end
            break;
        }
        if (available == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        char chunk[512];
        DWORD n = 0;
        if (!ReadFile(handle, chunk, std::min<DWORD>(available, sizeof chunk), &n, nullptr)) break;
        read.bytes.append(chunk, n);
        if (read.bytes.size() > maxBytes) {
            ::_close(fd);
            return fail(FileFault::TooLarge, "larger than " + SizeBoundText(maxBytes));
        }
        // Only the latest chunk is searched: a line feed there ends the read, and any bytes after
        // it in that chunk are kept.
        ended = std::memchr(chunk, '\n', n) != nullptr;
    }
    ::_close(fd);
    // Covers the deadline passing, a failed ReadFile, and a writer that closed without sending
    // anything.
    if (!ended)
        return fail(FileFault::NoData,
                    read.bytes.empty() ? "nothing came through the pipe in time" : "the pipe did not end in time");
    return read;
}

}  // namespace kit
