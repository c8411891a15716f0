/*
 * Decides whether a command-line invocation may run on a station whose settings lock it.
 * CheckStationLock first takes --unlock-file FILE out of the words, then builds a StationLock from
 * the settings; if the station file does not lock the station, every command runs. On a locked
 * station, an unlock file is read by ReadUnlockFile and its password is checked, and a right
 * password unlocks the whole invocation with no command check. Without an unlock file,
 * LockedCommandRefusal matches the command name, its first word and its options against fixed
 * lists. The answer is a LockDecision whose status is zero to run, or else the exit status to end
 * with.
 */
#include "cli/StationLockGate.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>

#include "app/StationLock.h"
#include "cli/Args.h"
#include "kit/RegularFile.h"
#include "kit/System.h"

namespace cli {

namespace {

// The unlock file is read up to this many bytes; a longer file is refused as TooLarge, not cut
// short.
constexpr size_t kMaxUnlockFileBytes = 4096;
constexpr std::chrono::seconds kUnlockPipeWait{5};

// Matches an option given as its own word or in the "--option=value" form. The scan stops at "--",
// so words after it never count. For "--job", "--job=AB12" matches and "--jobs" does not.
bool Has(const std::vector<std::string>& words, const char* option) {
    for (const std::string& word : words) {
        if (word == "--") return false;
        if (word == option || word.starts_with(std::string(option) + "=")) return true;
    }
    return false;
}

std::string Refusal(app::LockedAction action) {
    return std::string("the station is locked for production: ") + app::LockedActionText(action) +
           " is not available (--unlock-file FILE unlocks one invocation)";
}

}  // namespace

// Order matters. Harmless commands and the info subcommand of image and project pass first, then
// whole commands are refused, and only run reaches the finer checks. Any command not named here is
// refused as a settings edit.
std::string LockedCommandRefusal(const std::string& command, const std::vector<std::string>& words) {
    static constexpr std::array kHarmless{"chips", "chip", "firmware", "records", "settings"};
    if (std::find(kHarmless.begin(), kHarmless.end(), command) != kHarmless.end()) return {};
    const std::string sub = words.empty() ? std::string() : words[0];
    if ((command == "image" || command == "project") && sub == "info") return {};
    if (command == "image") return Refusal(app::LockedAction::ObjectFile);
    if (command == "project") return Refusal(app::LockedAction::ProjectFile);
    // monitor changes nothing by itself, so only monitor with --project is refused.
    if (command == "monitor") return Has(words, "--project") ? Refusal(app::LockedAction::ProjectFile) : "";
    if (command != "run") return Refusal(app::LockedAction::SettingsEdit);

    // run: the operations the lock keeps, with the job given by its code.
    static constexpr std::array<std::pair<const char*, app::LockedAction>, 7> kRefused{{
        {"erase", app::LockedAction::Erase},
        {"protect", app::LockedAction::Protection},
        {"read-option", app::LockedAction::OptionBytes},
        {"read-id", app::LockedAction::ReadBack},
        {"read-memory", app::LockedAction::ReadBack},
        {"read-address", app::LockedAction::ReadBack},
        {"upgrade", app::LockedAction::FirmwareUpgrade},
    }};
    // The first word of run picks the operation, and a refused one ends the check before any
    // option is looked at.
    for (const auto& [name, action] : kRefused)
        if (sub == name) return Refusal(action);
    for (const char* option : {"--chip", "--series"})
        if (Has(words, option)) return Refusal(app::LockedAction::ChipChoice);
    for (const char* option : {"--image", "--bin-offset"})
        if (Has(words, option)) return Refusal(app::LockedAction::ObjectFile);
    if (Has(words, "--project")) return Refusal(app::LockedAction::ProjectFile);
    // Any one of these options refuses run, even with --job, because each sets the chip, the image
    // or a setting in place of the job's own.
    for (const char* option : {"--rop", "--serial-start", "--serial-address", "--serial-step", "--big-endian"})
        if (Has(words, option)) return Refusal(app::LockedAction::SettingsEdit);
    // A run that passed every refusal still needs --job: "run program --job AB12" runs, while "run
    // program" alone is refused here.
    if (!Has(words, "--job"))
        return "the station is locked for production: only a job given by its code (--job CODE) runs "
               "(--unlock-file FILE unlocks one invocation)";
    return {};
}

std::optional<std::string> ReadUnlockFile(const std::string& path, std::string& error) {
    // A script may hand the password over through a pipe (a FIFO, a shell's
    // <(...)): it gets a few seconds to write its line, and never more than
    // a password's bytes are taken.
    if (const std::string why = kit::ReadableByOthers(path); !why.empty()) {
        // ReadableByOthers returns an empty reason when only the owner can read the file; any
        // other reason is shown to the user.
        error = "the unlock file " + path + " is " + why + ": make it readable by its owner only (chmod 600)";
        return std::nullopt;
    }
    // For a pipe, the read waits up to kUnlockPipeWait for the writer, and it takes at most
    // kMaxUnlockFileBytes either way.
    kit::FileRead read = kit::ReadFileOrPipe(path, kMaxUnlockFileBytes, kUnlockPipeWait);
    // TooLarge is tested before the general Ok check so that it gets its own message.
    if (read.fault == kit::FileFault::TooLarge) {
        error = "the unlock file " + path + " is longer than a password";
        return std::nullopt;
    }
    if (!read.Ok()) {
        error = "the unlock file " + path + " cannot be read: " + read.reason;
        return std::nullopt;
    }
    // The first line, without its line end.
    std::string text = std::move(read.bytes);
    // With no newline, find gives npos and substr keeps the whole text. A CRLF line end loses its
    // '\r' on the next line, so "secret\r\n" gives "secret".
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

LockDecision CheckStationLock(const std::string& command, std::vector<std::string>& words,
                              const app::Settings& settings) {
    std::optional<std::string> unlockFile;
    // Only the first --unlock-file before "--" is taken. Its two words are erased so that the
    // command's own parser receives the words without them. The loop breaks right after the erase
    // because the iterator is no longer valid.
    for (auto at = words.begin(); at != words.end() && *at != "--"; ++at) {
        if (*at != "--unlock-file") continue;
        // A missing value, an empty value or "--" in its place throws. The test runs before the
        // lock is looked at, so it also throws on an unlocked station.
        if (std::next(at) == words.end() || std::next(at)->empty() || *std::next(at) == "--")
            throw UsageError("--unlock-file needs a file");
        unlockFile = *std::next(at);
        words.erase(at, at + 2);
        break;
    }
    app::StationLock lock(settings);
    // If the station file does not lock the station, the default decision (status 0, not unlocked)
    // is returned and the unlock file is never read.
    if (!lock.LockedByStation()) return {};
    LockDecision decision;
    if (unlockFile) {
        std::string error;
        std::optional<std::string> password = ReadUnlockFile(*unlockFile, error);
        // An unlock file that cannot be used ends the invocation with a usage status, not the
        // locked status.
        if (!password) return {kExitUsage, error, false};
        const auto result = lock.Unlock(*password);
        // The password's characters are overwritten with zeros as soon as Unlock has used them, so
        // this string no longer holds the password.
        password->assign(password->size(), '\0');
        // Only WrongPassword keeps the station locked; any other result marks the invocation as
        // unlocked.
        if (result == app::StationLock::UnlockResult::WrongPassword)
            return {kExitLocked, "wrong engineer password in " + *unlockFile + ": the station stays locked", false};
        decision.unlocked = true;
        return decision;
    }
    // Without an unlock file, the command and its words alone decide whether it runs.
    if (std::string why = LockedCommandRefusal(command, words); !why.empty()) return {kExitLocked, why, false};
    return decision;
}

}  // namespace cli
