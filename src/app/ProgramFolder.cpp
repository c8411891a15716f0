#include "app/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "kit/FolderPath.h"
#include "kit/System.h"

namespace app {

namespace fs = std::filesystem;

namespace {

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
    // The system's own separator, so that the folder shown to the operator
    // reads as the system writes paths.
    const std::string beside = kit::WithTrailingSeparator(executableFolder);
    ProgramPlace place{beside, beside};
    // An installed executable (under /usr) never writes beside itself, even
    // when run by a user who could.
    const bool installed = place.ExecutableFolder.rfind("/usr/", 0) == 0;
    if (!installed && FolderWritable(place.ExecutableFolder)) return place;
    const std::string dataHome = kit::UserDataFolder(env);
    if (dataHome.empty()) return place;
    const std::string folder = (fs::path(dataHome) / "rombexzoz" / "").string();
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder, error)) return place;
    place.Folder = folder;
    return place;
}

ProgramPlace ChooseProgramFolder(const std::string& executableFolder) {
    return ChooseProgramFolder(executableFolder, [](const char* name) { return std::getenv(name); });
}

std::string ExecutableFolder() { return kit::WithTrailingSeparator(kit::ProgramFolder()); }

}  // namespace app
