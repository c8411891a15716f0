#pragma once
// The station's lock on the command line (app/StationLock.h): while the
// station file locks the station, rombexzoz-cli runs only what changes
// nothing (chips, chip, firmware info, image info, project info, records,
// settings, monitor without --project, --version, --help) and jobs given
// by their code (run download|auto|blank|program|verify|reset --job CODE,
// with no option that sets the chip, the image or a setting).
// --unlock-file FILE, a file holding the engineer password that only its
// owner can read, unlocks one invocation.
#include <optional>
#include <string>
#include <vector>

#include "app/Settings.h"

namespace cli {

struct LockDecision {
    int status = 0;         // 0: the command may run; else its exit status
    std::string message;    // why not
    bool unlocked = false;  // the station is locked and the password unlocked this invocation
};

// Takes --unlock-file FILE out of the command's words (before a "--") and
// decides whether the command runs. Throws cli::UsageError for
// --unlock-file without a file.
LockDecision CheckStationLock(const std::string& command, std::vector<std::string>& words,
                              const app::Settings& settings);

// Why the command is refused on a locked station; empty when it may run.
std::string LockedCommandRefusal(const std::string& command, const std::vector<std::string>& words);

// The password an unlock file holds (its first line), or why it cannot be
// used (error set): missing, unreadable, too long, or readable by others
// than its owner.
std::optional<std::string> ReadUnlockFile(const std::string& path, std::string& error);

}  // namespace cli
