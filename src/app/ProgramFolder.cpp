#include "app/ProgramFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace app {

namespace fs = std::filesystem;

namespace {

std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// An XDG base folder must be absolute; anything else is ignored.
std::string DataHome(const EnvLookup& env) {
    const char* xdg = env("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = env("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share";
    return {};
}

}  // namespace

ProgramPlace ChooseProgramFolder(const std::string& executableFolder, const EnvLookup& env) {
    ProgramPlace place{WithSeparator(executableFolder), WithSeparator(executableFolder)};
    // An installed executable (under /usr) never writes beside itself, even
    // when run by a user who could.
    const bool installed = place.ExecutableFolder.rfind("/usr/", 0) == 0;
    if (!installed && ::access(place.ExecutableFolder.c_str(), W_OK) == 0) return place;
    const std::string dataHome = DataHome(env);
    if (dataHome.empty()) return place;
    const std::string folder = WithSeparator(dataHome + "/rombexzoz");
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder, error)) return place;
    place.Folder = folder;
    return place;
}

ProgramPlace ChooseProgramFolder(const std::string& executableFolder) {
    return ChooseProgramFolder(executableFolder, [](const char* name) { return std::getenv(name); });
}

std::string ExecutableFolder() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) return "./";
    return WithSeparator(exe.parent_path().string());
}

}  // namespace app
