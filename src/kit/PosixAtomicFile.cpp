#include "kit/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace kit {

namespace {

std::string Failure(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

mode_t NewFileMode() {
    // umask can only be read by setting it; put it straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::optional<std::string> WriteFileAtomically(const std::string& requested, std::span<const uint8_t> bytes) {
    // Saving through a symbolic link updates the file it points to and keeps the link.
    std::string path = requested;
    struct stat link {};
    if (::lstat(requested.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* real = ::realpath(requested.c_str(), nullptr);
        if (!real) return Failure("cannot follow the link", errno);
        path = real;
        std::free(real);
    }
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return std::string("cannot save: not a regular file");
    const mode_t mode = exists ? (old.st_mode & 07777) : NewFileMode();

    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Failure("cannot create a temporary file beside it", errno);

    auto abandon = [&](const char* what, int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Failure(what, error);
    };
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return abandon("cannot write", errno);
        if (n == 0) return abandon("cannot write", EIO);
        done += static_cast<size_t>(n);
    }
    if (::fchmod(fd, mode) != 0) return abandon("cannot set the file permissions", errno);
    if (::fsync(fd) != 0) return abandon("cannot flush to the disk", errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Failure("cannot write", error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Failure("cannot replace the file", error);
    }
    // Make the rename itself durable; a failure here no longer risks the data.
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::nullopt;
}

}  // namespace kit
