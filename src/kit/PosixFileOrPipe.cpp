// A file or a pipe read with a deadline on POSIX systems: poll and read.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kit/RegularFile.h"

namespace kit {

FileRead ReadFileOrPipe(const std::string& path, size_t maxBytes, std::chrono::milliseconds wait) {
    FileRead read;
    const auto fail = [&read](FileFault fault, std::string reason) {
        read.fault = fault;
        read.reason = std::move(reason);
        read.bytes.clear();
        return read;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return fail(error == ENOENT ? FileFault::Missing : FileFault::CannotOpen,
                    std::string(kCannotOpen) + std::strerror(error));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) {
        ::close(fd);
        return fail(FileFault::NotRegular, "neither a regular file nor a pipe");
    }
    if (S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadRegularFile(path, maxBytes);
    }

    // A pipe: its writer may come late, write in pieces or never end. The
    // one open end stays open, so that a writer that came never writes
    // into a pipe without a reader.
    const int pipe = fd;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    char chunk[512];
    bool ended = false;
    while (!ended) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{pipe, POLLIN, 0};
        // Short polls: a FIFO whose writer has not come yet reads as its end.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
        if (ready < 0 && errno != EINTR) break;
        const ssize_t n = ::read(pipe, chunk, sizeof chunk);
        if (n > 0) {
            read.bytes.append(chunk, static_cast<size_t>(n));
            if (read.bytes.size() > maxBytes) {
                ::close(pipe);
                return fail(FileFault::TooLarge, "larger than " + SizeBoundText(maxBytes));
            }
            ended = std::memchr(chunk, '\n', static_cast<size_t>(n)) != nullptr;
        } else if (n == 0) {
            // The end, once a writer has written; before that, no writer yet.
            ended = !read.bytes.empty();
            if (!ended && ready == 0) continue;
            if (!ended) ::usleep(20000);
        } else if (errno != EAGAIN && errno != EINTR) {
            const int error = errno;
            ::close(pipe);
            return fail(FileFault::CannotRead, std::string("cannot read it: ") + std::strerror(error));
        }
    }
    ::close(pipe);
    if (!ended)
        return fail(FileFault::NoData,
                    read.bytes.empty() ? "nothing came through the pipe in time" : "the pipe did not end in time");
    return read;
}

}  // namespace kit
