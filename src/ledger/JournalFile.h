#pragma once
// The ledger's file as the system gives it: opened for reading and
// appending, locked against the station's other programs, each append
// flushed to the disk before it returns. PosixJournalFile.cpp (flock,
// fsync) and Win32JournalFile.cpp (LockFileEx, FlushFileBuffers) are its
// two forms; the build takes one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ledger {

class JournalFile {
public:
    JournalFile() = default;
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // Opens the file, creating it (and making its name durable) when it is
    // missing; the path is UTF-8. An error text when it cannot.
    std::optional<std::string> Open(const std::string& path);
    bool IsOpen() const;
    void Close();

    // An exclusive lock on the whole file, shared with every other handle
    // of it (other programs, and other objects in this one); waits for it.
    std::optional<std::string> Lock();
    void Unlock();

    std::optional<std::string> Size(uint64_t& size);
    // Up to count bytes from offset (fewer at the end of the file).
    std::optional<std::string> ReadAt(uint64_t offset, size_t count, std::string& bytes);
    // Appends the bytes at the end and flushes them to the disk.
    std::optional<std::string> Append(std::string_view bytes);
    // Cuts the file to size and flushes that to the disk.
    std::optional<std::string> Truncate(uint64_t size);

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// Holds a JournalFile's lock for a scope.
class JournalLock {
public:
    explicit JournalLock(JournalFile& file) : file_(file), error_(file.Lock()) {}
    ~JournalLock() {
        if (!error_) file_.Unlock();
    }
    JournalLock(const JournalLock&) = delete;
    JournalLock& operator=(const JournalLock&) = delete;
    const std::optional<std::string>& Error() const { return error_; }

private:
    JournalFile& file_;
    std::optional<std::string> error_;
};

}  // namespace ledger
