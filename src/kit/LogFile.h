#pragma once
// A log written as it comes: a new file of its own (never an existing one,
// never under a temporary name), one line appended per write and handed to
// the system at once, so that a crash or a kill loses no line already
// written. The bytes reach the disk itself at most a second after their
// line (or at Close): a sync per line would cost more than a busy log can
// pay.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kit {

class LogFile {
public:
    // Creates an empty file under the first free name of NumberedName(path).
    // Null, with why in *error, when no file could be made.
    static std::unique_ptr<LogFile> Create(const std::string& path, std::string* error);
    ~LogFile();  // Close()
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::string& Path() const { return path_; }
    // Appends the bytes and a line end in one write. False when they could
    // not be written (Failed() then stays set).
    bool AppendLine(std::string_view bytes);
    // Hands what was appended to the disk once a second has passed since
    // the last time (called on a timer: a quiet log is on the disk too).
    void SyncIfDue();
    // Lines appended so far.
    uint64_t Lines() const { return lines_; }
    bool Failed() const { return failed_; }
    // Syncs and closes; nothing more is appended.
    void Close();
    // Closes and removes the file.
    void Remove();

private:
    LogFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::string path_;
    int fd_ = -1;
    uint64_t lines_ = 0;
    bool failed_ = false;
    bool unsynced_ = false;
    std::chrono::steady_clock::time_point lastSync_ = std::chrono::steady_clock::now();
};

}  // namespace kit
