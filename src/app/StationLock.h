#pragma once
// Locked production mode: a station whose station file says
// station/locked = yes refuses what changes its job or its units (the
// chip, files and projects other than by a job code, the settings, erase,
// protection, option bytes, OTP, the firmware upgrade command, read-back)
// until an engineer unlocks the session with the password, whose salted
// hash (crypto/PasswordHash) the station file holds. Only the station file
// counts: a user's file neither locks nor unlocks, nor sets the password.
//
// The lock guards against mistakes on the line, not against someone who
// can edit the station file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Settings.h"
#include "crypto/PasswordHash.h"

namespace app {

// What the lock refuses, as the refusal names it.
enum class LockedAction {
    ChipChoice,
    ObjectFile,
    ProjectFile,
    SettingsEdit,
    Erase,
    Protection,
    OptionBytes,
    OtpData,
    FirmwareUpgrade,
    ReadBack,
};

// "choosing the chip", "loading an object file", ...
const char* LockedActionText(LockedAction action);

// The message of a refusal while locked.
std::string LockedRefusalText(LockedAction action);

class StationLock {
public:
    explicit StationLock(const Settings& settings);

    // Whether the station file locks the station.
    bool LockedByStation() const { return locked_; }
    // Locked now: locked by the station and not unlocked for this session.
    bool Locked() const { return locked_ && !unlocked_; }
    // A usable password hash is there (the station file's, or the one set
    // in this session).
    bool HasPassword() const { return !hash_.empty() && crypto::HashFormatError(hash_).empty(); }
    const std::string& PasswordHash() const { return hash_; }

    enum class UnlockResult { Unlocked, WrongPassword, NoPassword };
    // Unlocks the session when the password matches; the password itself
    // is kept nowhere.
    UnlockResult Unlock(std::string_view password);
    // The front-end has taken the password already (rombexzoz-cli
    // --unlock-file checks it before the form exists).
    void MarkUnlocked() { unlocked_ = true; }
    // Locks again (a session unlocked by an engineer); nothing when the
    // station is not locked.
    void Relock() { unlocked_ = false; }
    // The hash the station file now holds, after it was written.
    void SetPasswordHash(std::string hash) { hash_ = std::move(hash); }

    // Lines for the start-up log: the lock's state, and what in the
    // settings was set aside or cannot be used. Never the hash.
    std::vector<std::string> StartupLines() const { return lines_; }

    // The cost of a new hash ("Set engineer password…"); tests lower it.
    crypto::Argon2Cost HashCost = crypto::kPasswordCost;

private:
    bool locked_ = false;
    bool unlocked_ = false;
    std::string hash_;
    std::vector<std::string> lines_;
};

// The station file with the engineer password's hash set (station/
// engineerPassword), written whole or not at all. Returns nothing on
// success, else why it could not be written.
std::optional<std::string> StorePasswordHash(const std::string& stationFile, const std::string& hash);

}  // namespace app
