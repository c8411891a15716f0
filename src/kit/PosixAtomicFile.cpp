#include "kit/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Writes the bytes into a new temporary file beside path, with the given
// permissions, and flushes it. The temporary file's name, or an error.
struct TempFile {
    std::string path;
    std::optional<std::string> error;
};

TempFile WriteTemporary(const std::string& path, std::span<const uint8_t> bytes, mode_t mode) {
    TempFile temp{path + ".tmp-XXXXXX", std::nullopt};
    const int fd = ::mkostemp(temp.path.data(), O_CLOEXEC);
    if (fd < 0) return {{}, Failure("cannot create a temporary file beside it", errno)};

    auto abandon = [&](const char* what, int error) {
        ::close(fd);
        ::unlink(temp.path.c_str());
        return TempFile{{}, Failure(what, error)};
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
        ::unlink(temp.path.c_str());
        return {{}, Failure("cannot write", error)};
    }
    return temp;
}

// Makes a rename or a new name durable; a failure here no longer risks the data.
void SyncFolderOf(const std::string& path) {
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// Gives the temporary file the name, unless a file has it: 0, or the errno
// (EEXIST when the name is taken). A file system without hard links gets a
// rename that refuses to replace, where the system has one.
int PlaceWithoutReplacing(const std::string& temp, const std::string& name, bool& moved) {
    moved = false;
    if (::link(temp.c_str(), name.c_str()) == 0) return 0;
    const int error = errno;
#ifdef RENAME_NOREPLACE
    if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS) {
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            moved = true;
            return 0;
        }
        return errno;
    }
#endif
    return error;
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

    const TempFile temp = WriteTemporary(path, bytes, mode);
    if (temp.error) return temp.error;
    if (::rename(temp.path.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.path.c_str());
        return Failure("cannot replace the file", error);
    }
    SyncFolderOf(path);
    return std::nullopt;
}

CreatedFile CreateFileAtomically(std::span<const uint8_t> bytes, const NameChoice& names) {
    const std::string first = names(0);
    if (first.empty()) return {};
    const TempFile temp = WriteTemporary(first, bytes, NewFileMode());
    if (temp.error) return {{}, temp.error};
    CreatedFile created;
    bool moved = false;
    for (unsigned n = 0;; ++n) {
        const std::string name = n == 0 ? first : names(n);
        if (name.empty()) break;
        const int error = PlaceWithoutReplacing(temp.path, name, moved);
        if (error == 0) {
            created.path = name;
            break;
        }
        if (error != EEXIST) {
            created.error = Failure("cannot create the file", error);
            break;
        }
    }
    if (!moved) ::unlink(temp.path.c_str());
    if (!created.path.empty()) SyncFolderOf(created.path);
    return created;
}

}  // namespace kit
