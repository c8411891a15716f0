// The Windows form: the temporary file is flushed with FlushFileBuffers and
// put in place with MoveFileExA, which replaces the old file in one step.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "kit/AtomicFile.h"

namespace kit {

namespace {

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

}  // namespace

std::optional<std::string> WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::string("cannot save: not a regular file");

    // A name no other save uses: the process, and a counter within it.
    static std::atomic<unsigned> counter{0};
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string temp;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
        file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return Failure("cannot create a temporary file beside it", GetLastError());
    }
    if (file == INVALID_HANDLE_VALUE) return Failure("cannot create a temporary file beside it", GetLastError());

    auto abandon = [&](const char* what) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        DeleteFileA(temp.c_str());
        return Failure(what, error);
    };
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return abandon("cannot write");
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return abandon("cannot write");
        }
        done += written;
    }
    if (!FlushFileBuffers(file)) return abandon("cannot flush to the disk");
    CloseHandle(file);
    if (!MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileA(temp.c_str());
        return Failure("cannot replace the file", error);
    }
    return std::nullopt;
}

}  // namespace kit
