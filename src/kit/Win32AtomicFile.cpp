// The Windows form: the temporary file is flushed with FlushFileBuffers and
// put in place with MoveFileExA, which replaces the old file in one step.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

#include "kit/AtomicFile.h"

namespace kit {

namespace {

// Makes "what: text" from a system error code. FormatMessageA's trailing CR, LF and full stop are
// dropped so callers can add their own punctuation. When the system gives no text (n is 0), "error
// 5" is used instead.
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

// Either the temporary file's path or why none was made; path is empty whenever error is set.
struct TempFile {
    std::string path;
    std::optional<std::string> error;
};

// Writes the bytes into a new temporary file beside path and flushes it.
TempFile WriteTemporary(const std::string& path, std::span<const uint8_t> bytes) {
    // A name no other save uses: the process, and a counter within it.
    static std::atomic<unsigned> counter{0};
    // Up to 100 names are tried. CREATE_NEW fails with ERROR_FILE_EXISTS on a taken name, which
    // moves on to the next counter value; any other failure returns at once. Share mode 0 keeps
    // other handles off the file while it is written.
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string temp;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
        file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return {{}, Failure("cannot create a temporary file beside it", GetLastError())};
    }
    // All 100 names were taken; the last error, ERROR_FILE_EXISTS, is reported.
    if (file == INVALID_HANDLE_VALUE) return {{}, Failure("cannot create a temporary file beside it", GetLastError())};

    // Takes the error code before CloseHandle and DeleteFileA can change it, and removes the
    // partial file so no temporary is left behind.
    auto abandon = [&](const char* what) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        DeleteFileA(temp.c_str());
        return TempFile{{}, Failure(what, error)};
    };
    size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a DWORD count, so at most 1 GiB goes per call; 3 GiB takes three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return abandon("cannot write");
        // A successful write of zero bytes would never advance done, so it is turned into a
        // failure with its own error code.
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return abandon("cannot write");
        }
        done += written;
    }
    // The bytes reach the disk before the move, so the target is never replaced by a file whose
    // data was not written.
    if (!FlushFileBuffers(file)) return abandon("cannot flush to the disk");
    CloseHandle(file);
    return {temp, std::nullopt};
}

}  // namespace

// A folder at path is refused before anything is written; a missing path is accepted, since the
// move creates it.
std::optional<std::string> WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::string("cannot save: not a regular file");
    const TempFile temp = WriteTemporary(path, bytes);
    if (temp.error) return temp.error;
    // MOVEFILE_REPLACE_EXISTING swaps the new file for the old in one step, and
    // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk. On failure the temporary
    // is deleted and the old file stays as it was.
    if (!MoveFileExA(temp.path.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileA(temp.path.c_str());
        return Failure("cannot replace the file", error);
    }
    return std::nullopt;
}

// Writes the bytes once, beside the first name, then moves that file to each name in turn until a
// move succeeds; an empty name ends the list. An empty first name gives a CreatedFile with neither
// path nor error.
CreatedFile CreateFileAtomically(std::span<const uint8_t> bytes, const NameChoice& names) {
    const std::string first = names(0);
    if (first.empty()) return {};
    const TempFile temp = WriteTemporary(first, bytes);
    if (temp.error) return {{}, temp.error};
    CreatedFile created;
    for (unsigned n = 0;; ++n) {
        const std::string name = n == 0 ? first : names(n);
        if (name.empty()) break;
        // Without MOVEFILE_REPLACE_EXISTING the move refuses a name in use.
        if (MoveFileExA(temp.path.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
            created.path = name;
            return created;
        }
        const DWORD error = GetLastError();
        // Only a taken name goes on to the next one; any other failure stops with its error.
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            created.error = Failure("cannot create the file", error);
            break;
        }
    }
    // Whether the names ran out or a move failed, the temporary is removed and created has no
    // path.
    DeleteFileA(temp.path.c_str());
    return created;
}

}  // namespace kit
