/*
 * Turns the station-file entries for locking and the engineer password into a StationLock, and
 * writes a new password hash back into that file. The constructor reads both keys through
 * Settings::Get, uses them only when their source is the station file, and queues lines for the
 * start-up log about what it set aside. Unlock checks a typed password against the stored hash and
 * opens only the current session, leaving the station-file lock as it is. StorePasswordHash reads
 * the existing station file, sets the one key in its text and writes the result back atomically.
 */
#include "app/StationLock.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/AtomicFile.h"
#include "kit/Ini.h"
#include "kit/RegularFile.h"

namespace app {

namespace {

constexpr const char* kLockedKey = "station/locked";
constexpr const char* kPasswordKey = "station/engineerPassword";

}  // namespace

// The switch names every enumerator, so the empty string after it is reached only for a value
// outside the enum.
const char* LockedActionText(LockedAction action) {
    switch (action) {
        case LockedAction::ChipChoice: return "choosing the chip";
        case LockedAction::ObjectFile: return "loading an object file";
        case LockedAction::ProjectFile: return "loading a project file (a job code still loads its project)";
        case LockedAction::SettingsEdit: return "changing the settings";
        case LockedAction::Erase: return "erasing chips";
        case LockedAction::Protection: return "setting the protection";
        case LockedAction::OptionBytes: return "reading, loading or writing option bytes";
        case LockedAction::OtpData: return "loading or writing OTP data";
        case LockedAction::FirmwareUpgrade: return "the firmware upgrade command";
        case LockedAction::ReadBack: return "reading chips back";
    }
    return "";
}

// For example, LockedAction::Erase gives "The station is locked for production: erasing chips is
// not available. An engineer unlocks it…".
std::string LockedRefusalText(LockedAction action) {
    return std::string("The station is locked for production: ") + LockedActionText(action) +
           " is not available. An engineer unlocks it with the engineer password (Else > Unlock…)";
}

StationLock::StationLock(const Settings& settings) {
    const SettingValue& locked = settings.Get(kLockedKey);
    const SettingValue& hash = settings.Get(kPasswordKey);
    // A user-file value of either key is never used; the line gives its file and line so the log
    // shows where it was set aside.
    if (locked.source == SettingSource::UserFile)
        lines_.push_back(locked.file + ":" + std::to_string(locked.line) + ": " + kLockedKey +
                         " is taken from the station file only (ignored)");
    if (hash.source == SettingSource::UserFile)
        lines_.push_back(hash.file + ":" + std::to_string(hash.line) + ": " + kPasswordKey +
                         " is taken from the station file only (ignored)");
    // A default or user-file value of station/locked always leaves the station unlocked, whatever
    // its text says.
    locked_ = locked.source == SettingSource::StationFile && settings.Bool(kLockedKey);
    // An empty hash from the station file is skipped without a log line; a malformed one gets a
    // line with the reason and leaves hash_ empty.
    if (hash.source == SettingSource::StationFile && !hash.text.empty()) {
        if (const std::string why = crypto::HashFormatError(hash.text); !why.empty())
            lines_.push_back(hash.file + ":" + std::to_string(hash.line) + ": " + kPasswordKey +
                             " cannot be used: " + why);
        else
            hash_ = hash.text;
    }
    // Only a station the file locks needs a usable password; otherwise the empty or unusable hash
    // does no harm.
    if (!locked_) return;
    // No built-in password: a station without one cannot be locked.
    if (!HasPassword()) {
        // Clearing locked_ makes LockedByStation and Locked both false for the rest of the run, so
        // the unlock menu stays hidden.
        locked_ = false;
        lines_.push_back(std::string(kLockedKey) +
                         " is set, but the station has no usable engineer password, and a station without one "
                         "cannot be locked: it runs unlocked until an administrator sets " +
                         kPasswordKey + " (Else > Set engineer password…)");
        return;
    }
    lines_.push_back("The station is locked for production: an engineer unlocks it with the engineer password");
}

// NoPassword is checked first, so VerifyPassword is never called with an empty or malformed hash.
// Success sets only unlocked_, which Relock clears again.
StationLock::UnlockResult StationLock::Unlock(std::string_view password) {
    if (!HasPassword()) return UnlockResult::NoPassword;
    if (!crypto::VerifyPassword(password, hash_)) return UnlockResult::WrongPassword;
    unlocked_ = true;
    return UnlockResult::Unlocked;
}

std::optional<std::string> StorePasswordHash(const std::string& stationFile, const std::string& hash) {
    // An empty path means the system names no station file, so there is nowhere to write.
    if (stationFile.empty()) return std::string("this system names no station file");
    std::string text;
    std::error_code error;
    // An existing file is read whole, up to kMaxIniFileBytes, and its text goes to SetIniValue so
    // the file's other settings are written back with it.
    if (std::filesystem::exists(stationFile, error)) {
        kit::FileRead read = kit::ReadRegularFile(stationFile, kit::kMaxIniFileBytes);
        if (read.fault == kit::FileFault::TooLarge) return std::string("it is too large for a settings file");
        if (!read.Ok()) return "it cannot be read: " + read.reason;
        text = std::move(read.bytes);
    } else {
        // With no file yet, its folder is created and the error is ignored; a failure then shows
        // up as the write's error, and the new file holds only this key.
        std::filesystem::create_directories(std::filesystem::path(stationFile).parent_path(), error);
    }
    return kit::WriteFileAtomically(stationFile, kit::SetIniValue(text, kPasswordKey, hash));
}

}  // namespace app
