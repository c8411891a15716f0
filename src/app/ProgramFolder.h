#pragma once
// The program folder: where Log/ (logs and chip records) goes and the
// firmware file is looked for. Beside the executable when that folder is
// writable (a copy unpacked anywhere); otherwise, and always when installed
// under /usr, the user's data folder (kit::UserDataFolder): on POSIX systems
// $XDG_DATA_HOME/rombexzoz, by default ~/.local/share/rombexzoz; on Windows
// %LOCALAPPDATA%\rombexzoz.
#include <string>

#include "kit/System.h"

namespace app {

struct ProgramPlace {
    std::string Folder;            // with a trailing separator
    std::string ExecutableFolder;  // with a trailing separator
    bool BesideExecutable() const { return Folder == ExecutableFolder; }
};

using kit::EnvLookup;

// Chooses the program folder for the executable's folder and creates it
// when it is the data folder. Without a usable data folder (no HOME, no
// LOCALAPPDATA) it stays beside the executable.
ProgramPlace ChooseProgramFolder(const std::string& executableFolder, const EnvLookup& env);
ProgramPlace ChooseProgramFolder(const std::string& executableFolder);

// The executable's folder (kit::ProgramFolder), trailing separator; "./"
// when it cannot be read.
std::string ExecutableFolder();

}  // namespace app
