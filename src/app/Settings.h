#pragma once
// The program's settings: every key with its type, default and meaning in
// one table, and the two files that set them. The user's file
// (kit::UserConfigFolder: $XDG_CONFIG_HOME/rombexzoz/settings.ini, by
// default ~/.config/rombexzoz/settings.ini; %APPDATA%\rombexzoz\settings.ini
// on Windows) and the station's file (kit::StationConfigFolder:
// /etc/rombexzoz/station.ini; %ProgramData%\rombexzoz\station.ini), which
// only an administrator writes and which wins over the user's. Both
// front-ends load them before the form and hand them over in MainFormEnv;
// the form's start-up logs what was read.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kit/Ini.h"
#include "kit/System.h"

namespace app {

enum class SettingType { Text, Bool, Integer };

// Whether the ports hand a reply over at its closing delimiter (yes/no).
inline constexpr char kReplyOnDelimiterKey[] = "link/replyOnDelimiter";
inline constexpr char kStopWhenUnwritableKey[] = "records/stopWhenUnwritable";
// How many numbers of a plant series a station leases at a time.
inline constexpr char kPlantSerialBlockKey[] = "plant/serialBlock";

struct SettingKey {
    const char* name;  // "section/key"
    SettingType type;
    const char* defaultValue;  // as written in a file
    const char* meaning;       // one sentence for the README
    int64_t min = 0;           // Integer only
    int64_t max = 0;
};

// Every key the program reads, in the README's order.
std::span<const SettingKey> SettingKeys();

// The README's table of the keys, generated from SettingKeys().
std::string SettingsReference();

enum class SettingSource { Default, UserFile, StationFile };

// "default", "user", "station".
const char* SourceName(SettingSource source);

// Where the files are. A test or a staging machine may name another
// station file in ROMBEX_STATION_FILE; it is taken only where the system's
// own station file is absent, so that it can never set aside a station's
// settings.
struct SettingsFiles {
    std::string user;     // empty: the environment names no folder
    std::string station;  // empty: likewise (Windows without %ProgramData%)
    std::string note;     // a line for the log about the choice, or empty
};
// stationExists: whether a file is there (the file system's answer when
// not given).
SettingsFiles FindSettingsFiles(const kit::EnvLookup& env,
                                const std::function<bool(const std::string&)>& stationExists = {});

struct SettingValue {
    std::string text;  // as written in the file, or the default
    SettingSource source = SettingSource::Default;
    std::string file;  // the file it came from, empty for a default
    int line = 0;
};

struct SettingsFileState {
    std::string path;
    kit::IniFileState state = kit::IniFileState::Missing;
};

class Settings {
public:
    // Every key at its default; no file read.
    Settings();

    // The value of a key of SettingKeys(); throws std::out_of_range for a
    // name that is not there (a programming error).
    const SettingValue& Get(const std::string& name) const;
    const std::string& Text(const std::string& name) const { return Get(name).text; }
    bool Bool(const std::string& name) const;
    int64_t Integer(const std::string& name) const;

    SettingsFileState User, Station;
    // Lines for the log: faults of the files ("FILE:LINE: message"),
    // unknown keys, a station file others may change. Each once.
    std::vector<std::string> Problems;
    // True when a file could not be read or held a bad line or value
    // (unknown keys and an unprotected station file do not count).
    bool Faulty = false;

    // The one start-up line naming the files read; empty when no file was
    // looked for (a form made without them, as in tests).
    std::string Summary() const;

    // Sets the values one file gives; used by LoadSettings.
    void Apply(const kit::IniFileRead& read, SettingSource source);

private:
    std::vector<SettingValue> values_;  // in SettingKeys() order
};

// Reads both files (the station's last, so that it wins). A fault costs only
// the line or value it is in; the rest keeps its default.
Settings LoadSettings(const SettingsFiles& files);
// With the process's environment.
Settings LoadSettings();

// The station's name records carry: the setting station/name, else the
// computer's host name.
std::string StationName(const Settings& settings);

// The port glob the window and rombexzoz-cli scan when no --ports is given:
// a non-empty ROMBEX_PORTS, else the setting ports/pattern; empty: the
// machine's USB serial ports.
std::string DefaultPortPattern(const char* portsVariable, const Settings& settings);

}  // namespace app
