// The POSIX form: flock (it excludes every other open of the file, in this
// process too) and fsync; a new file's folder is synced so that its name
// survives a crash.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ledger/JournalFile.h"

namespace ledger {

namespace {

// Reads errno when it is called, so it must directly follow the call that failed.
std::string Failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The folder is the text before the last '/': "serials.ledger" gives "." and "/x" gives "/". A
// failure to open or sync it is ignored.
void SyncFolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

JournalFile::~JournalFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> JournalFile::Open(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    // Opening without O_CREAT first tells a new file from an existing one, so the folder is synced
    // only when a name was just made. O_APPEND sends every write to the current end, where the
    // other programs' lines also go.
    fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd_ < 0 && errno == ENOENT) {
        fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0) SyncFolderOf(path);
    }
    if (fd_ < 0) return Failure("cannot open");
    struct stat info {};
    // Anything but a regular file is closed and refused, leaving fd_ at -1.
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return std::string("cannot open: not a regular file");
    }
    return std::nullopt;
}

bool JournalFile::IsOpen() const { return fd_ >= 0; }

void JournalFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::optional<std::string> JournalFile::Lock() {
    // Blocks until no other open of the file holds the lock; a signal only restarts the wait.
    while (::flock(fd_, LOCK_EX) != 0)
        if (errno != EINTR) return Failure("cannot lock");
    return std::nullopt;
}

void JournalFile::Unlock() { ::flock(fd_, LOCK_UN); }

std::optional<std::string> JournalFile::Size(uint64_t& size) {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return Failure("cannot read its size");
    size = static_cast<uint64_t>(info.st_size);
    return std::nullopt;
}

// pread leaves the file offset alone. At the end of the file the loop stops early and bytes is cut
// to what was read, so a short result is not an error.
std::optional<std::string> JournalFile::ReadAt(uint64_t offset, size_t count, std::string& bytes) {
    bytes.resize(count);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Failure("cannot read");
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return std::nullopt;
}

std::optional<std::string> JournalFile::Append(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as a failure so the loop cannot spin; a failure partway can
        // leave part of the bytes at the end of the file.
        if (n <= 0) return Failure("cannot write");
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd_) != 0) return Failure("cannot flush to the disk");
    return std::nullopt;
}

std::optional<std::string> JournalFile::Truncate(uint64_t size) {
    // ftruncate sets the size despite O_APPEND, and the fsync makes the cut last through a crash.
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Failure("cannot cut");
    if (::fsync(fd_) != 0) return Failure("cannot flush to the disk");
    return std::nullopt;
}

}  // namespace ledger
