/*
 * POSIX versions of the system helpers: program and per-user folders, and permission checks that
 * return a reason or an empty string. They also cover opening and syncing descriptors, process and
 * host queries, and local time text.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "kit/FolderPath.h"
#include "kit/System.h"

namespace kit {

namespace {

std::string FormatNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // strftime gives 0 when the result does not fit in 64 bytes, so an oversized result comes back
    // as an empty string.
    const size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

}  // namespace

std::string ProgramFolder() {
    std::error_code error;
    // On Linux, /proc/self/exe links to the running executable; when it cannot be read, the
    // current folder is used.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "./";
    return WithTrailingSeparator(exe.parent_path().string());
}

std::string UserDataFolder(const EnvLookup& env) {
    // An XDG base folder must be absolute; anything else is ignored.
    const char* xdg = env("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = env("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share";
    return {};
}

std::string UserConfigFolder(const EnvLookup& env) {
    const char* xdg = env("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = env("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config";
    return {};
}

std::string StationConfigFolder(const EnvLookup&) { return "/etc"; }

namespace {

// Empty when the path cannot be examined, or when root owns it and only root's group may write it
// besides root; otherwise, why others may write it.
std::string NonRootWriter(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    if (info.st_uid != 0) return "owned by user " + std::to_string(info.st_uid) + ", not root";
    if (info.st_mode & S_IWOTH) return "writable by every user";
    if ((info.st_mode & S_IWGRP) && info.st_gid != 0) return "writable by group " + std::to_string(info.st_gid);
    return {};
}

}  // namespace

// Whoever may write the folder may replace the file in it.
std::string WritableByNonAdministrators(const std::string& path) {
    if (std::string why = NonRootWriter(path); !why.empty()) return why;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare name has no parent in the path, so its folder is not checked.
    if (folder.empty()) return {};
    if (std::string why = NonRootWriter(folder); !why.empty()) return "its folder " + folder + " is " + why;
    return {};
}

std::string ReadableByOthers(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    // The group is reported first when both it and others may read.
    if ((info.st_mode & S_IRGRP) != 0) return "readable by its group";
    if ((info.st_mode & S_IROTH) != 0) return "readable by others";
    return {};
}

bool DisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty does not count as a display.
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

std::string ToSystemText(const std::string& utf8) { return utf8; }

void PrepareConsole() {}

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

int OpenRegularForReading(const std::string& path) {
    // O_NONBLOCK: opening a FIFO must not wait for its writer, nor a
    // device for its carrier; O_NOCTTY: a terminal never becomes ours.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    // Anything other than a regular file is closed and reported as kNotRegularFile; a regular file
    // has O_NONBLOCK cleared again, so its reads block normally.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kNotRegularFile;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// There is no O_CREAT, so a missing file fails with -1 instead of being made; O_APPEND puts every
// write at the end.
int OpenExistingForAppending(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC); }

int SyncFile(int fd) { return ::fsync(fd); }

bool ProcessRunning(long pid) {
    if (pid <= 0) return false;
    // Signal 0 only checks that the process exists; EPERM means it exists but belongs to another
    // user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string HostName() {
    char name[256] = {};
    // One byte short of the zeroed buffer, so the name stays terminated even when it is truncated.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::tm LocalTime(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

// %X and %x follow LC_TIME, which the application takes from the environment.
std::string LocalLongTimeText() { return FormatNow("%X"); }
std::string LocalShortDateText() { return FormatNow("%x"); }

}  // namespace kit
