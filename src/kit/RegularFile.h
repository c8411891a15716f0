#pragma once
// Reading the files the program is given: only regular files, of a bounded
// size, so that a FIFO, a device (/dev/zero) or a folder named where a file
// belongs is refused at once instead of blocking the program or filling its
// memory. The one input that may be a pipe, a password handed over by a
// script, has ReadFileOrPipe with its own small bound and a deadline.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kit {

enum class FileFault {
    None,
    Missing,      // no such file
    CannotOpen,   // it exists but cannot be opened (permissions, ...)
    NotRegular,   // a FIFO, a device, a folder, a socket
    TooLarge,     // more bytes than the reader takes
    LineTooLong,  // a line longer than the reader takes
    CannotRead,   // a read failed
    NoData,       // a pipe gave nothing, or did not end, in time
};

// The start of the reason when the file cannot be opened (Missing,
// CannotOpen); the system's text of the cause follows.
inline constexpr const char* kCannotOpen = "cannot open it: ";

struct FileRead {
    FileFault fault = FileFault::None;
    std::string bytes;   // the file's bytes when fault is None
    std::string reason;  // why not, without the file's name: "not a regular file", "larger than 65536 bytes"
    bool Ok() const { return fault == FileFault::None; }
};

// Opens path without waiting (a FIFO without a writer does not block the
// open), refuses anything but a regular file, and reads it whole when it
// holds at most maxBytes. maxLineBytes, when not zero, bounds each line
// (the bytes between two line feeds, the CR counted): a longer line ends
// the read as soon as it is seen, with the line's number in the reason.
FileRead ReadRegularFile(const std::string& path, uint64_t maxBytes, size_t maxLineBytes = 0);

// The text of a size bound for a reason: "262144 bytes".
std::string SizeBoundText(uint64_t bytes);

// Reads at most maxBytes from a regular file or from a pipe (a FIFO, a
// shell's <(...)); a pipe is read until its writer closes it or a line
// feed has come, for at most `wait`; nothing at all, or no end, within it
// is NoData. More than maxBytes is TooLarge. A device or a folder is
// NotRegular. The system's backend (PosixFileOrPipe.cpp, Win32FileOrPipe.cpp).
FileRead ReadFileOrPipe(const std::string& path, size_t maxBytes, std::chrono::milliseconds wait);

}  // namespace kit
