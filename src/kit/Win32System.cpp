#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "kit/Gbk.h"
#include "kit/System.h"

namespace kit {

namespace {

// GetTimeFormatA / GetDateFormatA in the user's settings: the texts Windows
// shows everywhere else, in the ANSI code page.
std::string FormatNow(bool time) {
    char text[128];
    const int n = time ? GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, text, sizeof text)
                       : GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, text, sizeof text);
    return n > 0 ? std::string(text, static_cast<size_t>(n - 1)) : std::string();
}

}  // namespace

std::string ProgramFolder() {
    // A long path needs a bigger buffer: grow until the name fits.
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return "./";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        if (path.size() >= 32768) return "./";
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return "./";
    return path.substr(0, slash + 1);
}

std::string UserDataFolder(const EnvLookup& env) {
    const char* local = env("LOCALAPPDATA");
    if (local && std::filesystem::path(local).is_absolute()) return local;
    return {};
}

std::string UserConfigFolder(const EnvLookup& env) {
    const char* roaming = env("APPDATA");
    if (roaming && std::filesystem::path(roaming).is_absolute()) return roaming;
    return {};
}

std::string StationConfigFolder(const EnvLookup& env) {
    const char* machine = env("ProgramData");
    if (machine && std::filesystem::path(machine).is_absolute()) return machine;
    return {};
}

std::string WritableByNonAdministrators(const std::string&) { return {}; }

std::string ReadableByOthers(const std::string&) { return {}; }

bool DisplayAvailable() { return true; }

std::string ToSystemText(const std::string& utf8) { return Utf8ToGbk(utf8); }

void PrepareConsole() { SetConsoleOutputCP(CP_UTF8); }

bool StdoutIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

int OpenForReading(const std::string& path) { return ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT); }

int OpenRegularForReading(const std::string& path) {
    const int fd = OpenForReading(path);
    if (fd < 0) {
        // A folder cannot be opened as a file: it is no regular file either.
        std::error_code ignored;
        if (std::filesystem::is_directory(path, ignored)) return kNotRegularFile;
        return -1;
    }
    // A named pipe or a device (CON, NUL, COM1) is no disk file.
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK) {
        ::_close(fd);
        return kNotRegularFile;
    }
    return fd;
}

int OpenExistingForAppending(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
        return -1;
    }
    // The C library's _O_APPEND seeks to the end and then writes, which
    // two writers can race: one appender at a time, each holding a lock on
    // a byte far past any end of the file until it closes the file.
    OVERLAPPED pastTheEnd{};
    pastTheEnd.OffsetHigh = 0x7FFFFFFF;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &pastTheEnd)) {
        CloseHandle(file);
        errno = EACCES;
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_BINARY);
    if (fd < 0) CloseHandle(file);
    return fd;
}

int SyncFile(int fd) { return ::_commit(fd); }

bool ProcessRunning(long pid) {
    if (pid <= 0) return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

std::string HostName() {
    wchar_t name[256] = {};
    DWORD size = 256;
    if (!GetComputerNameExW(ComputerNamePhysicalDnsHostname, name, &size) || size == 0) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(size), text.data(), bytes, nullptr, nullptr);
    return text;
}

std::tm LocalTime(std::time_t moment) {
    std::tm local{};
    localtime_s(&local, &moment);
    return local;
}

std::string LocalLongTimeText() { return FormatNow(true); }
std::string LocalShortDateText() { return FormatNow(false); }

}  // namespace kit
