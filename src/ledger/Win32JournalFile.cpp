// The Windows form: the file opened by its UTF-16 name, locked with
// LockFileEx over every byte it may ever hold, each append flushed with
// FlushFileBuffers.
#include <windows.h>

#include <algorithm>
#include <string>

#include "ledger/JournalFile.h"

namespace ledger {

namespace {

// Builds "what: system message" with trailing line breaks and periods cut off; when FormatMessageA
// finds no text, as for an unknown code 1234, the result is "cannot read: error 1234".
std::string Failure(const char* what, DWORD error) {
    char text[256];
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                   sizeof text, nullptr);
    std::string message(text, n);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    if (message.empty()) message = "error " + std::to_string(error);
    return std::string(what) + ": " + message;
}

// Two passes: the first asks how many UTF-16 units the text needs, the second converts into a
// buffer of that size; empty or unconvertible input gives an empty name.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
    return wide;
}

HANDLE Handle(void* handle) { return static_cast<HANDLE>(handle); }

// Splits a 64-bit offset over the two halves, e.g. 0x100000010 gives Offset 0x10 and OffsetHigh 1,
// so reads and writes name their position instead of moving the file pointer.
OVERLAPPED At(uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

JournalFile::~JournalFile() {
    if (handle_) CloseHandle(Handle(handle_));
}

// Any earlier handle is closed first; OPEN_ALWAYS creates a missing file, and a pipe or device is
// closed again and refused, leaving the object closed.
std::optional<std::string> JournalFile::Open(const std::string& path) {
    if (handle_) CloseHandle(Handle(handle_));
    handle_ = nullptr;
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Failure("cannot open", GetLastError());
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return std::string("cannot open: not a regular file");
    }
    handle_ = file;
    return std::nullopt;
}

bool JournalFile::IsOpen() const { return handle_ != nullptr; }

void JournalFile::Close() {
    if (handle_) CloseHandle(Handle(handle_));
    handle_ = nullptr;
}

// Locks the largest range from offset 0, so bytes appended after the lock is taken are covered
// too; without LOCKFILE_FAIL_IMMEDIATELY this waits until no other holder remains.
std::optional<std::string> JournalFile::Lock() {
    OVERLAPPED from = At(0);
    if (!LockFileEx(Handle(handle_), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &from))
        return Failure("cannot lock", GetLastError());
    return std::nullopt;
}

void JournalFile::Unlock() {
    OVERLAPPED from = At(0);
    // Must name the same offset and length as Lock; its result is not checked.
    UnlockFileEx(Handle(handle_), 0, MAXDWORD, MAXDWORD, &from);
}

std::optional<std::string> JournalFile::Size(uint64_t& size) {
    LARGE_INTEGER bytes{};
    if (!GetFileSizeEx(Handle(handle_), &bytes)) return Failure("cannot read its size", GetLastError());
    size = static_cast<uint64_t>(bytes.QuadPart);
    return std::nullopt;
}

// Reads in pieces of at most 1 GiB, since ReadFile takes a DWORD count; reaching the end of the
// file stops early and shrinks bytes to what was read, which is not an error.
std::optional<std::string> JournalFile::ReadAt(uint64_t offset, size_t count, std::string& bytes) {
    bytes.resize(count);
    size_t done = 0;
    while (done < count) {
        OVERLAPPED at = At(offset + done);
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
        if (!ReadFile(Handle(handle_), bytes.data() + done, chunk, &n, &at)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) break;
            return Failure("cannot read", error);
        }
        if (n == 0) break;
        done += n;
    }
    bytes.resize(done);
    return std::nullopt;
}

// Writes at the size read just before, so the bytes go to the current end; a failure part way
// leaves the bytes already written in the file.
std::optional<std::string> JournalFile::Append(std::string_view bytes) {
    uint64_t end = 0;
    if (auto error = Size(end)) return error;
    size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED at = At(end + done);
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        if (!WriteFile(Handle(handle_), bytes.data() + done, chunk, &n, &at))
            return Failure("cannot write", GetLastError());
        // A write that moves nothing is an error, so the loop cannot spin forever.
        if (n == 0) return Failure("cannot write", ERROR_WRITE_FAULT);
        done += n;
    }
    if (!FlushFileBuffers(Handle(handle_))) return Failure("cannot flush to the disk", GetLastError());
    return std::nullopt;
}

// Moves the file pointer to size and ends the file there, then flushes so the new length is on the
// disk before returning.
std::optional<std::string> JournalFile::Truncate(uint64_t size) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(Handle(handle_), to, nullptr, FILE_BEGIN) || !SetEndOfFile(Handle(handle_)))
        return Failure("cannot cut", GetLastError());
    if (!FlushFileBuffers(Handle(handle_))) return Failure("cannot flush to the disk", GetLastError());
    return std::nullopt;
}

}  // namespace ledger
