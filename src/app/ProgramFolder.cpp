#include "app/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "kit/System.h"

namespace app {

namespace fs = std::filesystem;

namespace {

std::string WithSeparator(std::string folder) {
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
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

// Whether a file can be made in the folder: the one test that holds on every
// system, whatever permission model it has.
bool FolderWritable(const std::string& folder) {
    std::random_device random;
    const fs::path probe = fs::path(folder) / (".rombexzoz-write-test-" + std::to_string(random()));
    bool writable = false;
    {
        std::ofstream file(probe);
        writable = file.good();
    }
    std::error_code error;
    fs::remove(probe, error);
    return writable;
}

}  // namespace

ProgramPlace ChooseProgramFolder(const std::string& executableFolder, const EnvLookup& env) {
    ProgramPlace place{WithSeparator(executableFolder), WithSeparator(executableFolder)};
    // An installed executable (under /usr) never writes beside itself, even
    // when run by a user who could.
    const bool installed = place.ExecutableFolder.rfind("/usr/", 0) == 0;
    if (!installed && FolderWritable(place.ExecutableFolder)) return place;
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

std::string ExecutableFolder() { return WithSeparator(kit::ProgramFolder()); }

}  // namespace app
