/*
 * Keeps an append-only log file. Create claims a fresh name with an empty file and reopens it for
 * appending. Each AppendLine writes its line straight to the descriptor. fsync runs at most once
 * per second through SyncIfDue, and again at Close when lines are pending.
 */
#include "kit/LogFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit/System.h"
#include "kit/UniqueFile.h"

namespace kit {

namespace {

constexpr auto kSyncInterval = std::chrono::seconds(1);

}  // namespace

std::unique_ptr<LogFile> LogFile::Create(const std::string& path, std::string* error) {
    const CreatedFile created = WriteUniqueFile(path, std::string_view());
    if (created.error) {
        if (error) *error = *created.error;
        return nullptr;
    }
    // If the reopen fails, the empty file just made is removed, so a failed Create leaves nothing
    // behind.
    const int fd = OpenExistingForAppending(created.path);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        std::remove(created.path.c_str());
        return nullptr;
    }
    return std::unique_ptr<LogFile>(new LogFile(created.path, fd));
}

LogFile::~LogFile() { Close(); }

bool LogFile::AppendLine(std::string_view bytes) {
    if (fd_ < 0) return false;
    std::string line;
    line.reserve(bytes.size() + 1);
    line.append(bytes);
    line.push_back('\n');
    size_t done = 0;
    while (done < line.size()) {
        // Short writes continue from where they stopped and an interrupted write is retried; any
        // other error, or a zero count, marks the log failed.
        const auto n = ::write(fd_, line.data() + done, static_cast<unsigned>(line.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    ++lines_;
    unsynced_ = true;
    SyncIfDue();
    return true;
}

void LogFile::SyncIfDue() {
    if (fd_ < 0 || !unsynced_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastSync_ < kSyncInterval) return;
    SyncFile(fd_);
    unsynced_ = false;
    lastSync_ = now;
}

void LogFile::Close() {
    if (fd_ < 0) return;
    if (unsynced_) SyncFile(fd_);
    ::close(fd_);
    // After this a closed log refuses appends, and a Close after Remove or from the destructor
    // does nothing more.
    fd_ = -1;
}

void LogFile::Remove() {
    Close();
    std::remove(path_.c_str());
}

}  // namespace kit
