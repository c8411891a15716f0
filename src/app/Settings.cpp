/*
 * Holds the table of known setting keys (type, default, range and meaning) and turns it into a
 * reference table. Loading finds the user and station files, starts every key at its default, then
 * applies the user file and then the station file, so a station value replaces a user value. An
 * entry that fails its type check keeps whatever value was already held. Values are stored as text
 * in table order and read through Get, Bool and Integer. Problems and Faulty collect what went
 * wrong, for the caller to show.
 */
#include "app/Settings.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace app {

namespace {

// Later issues add their keys here; the README's table is generated from
// this one (tests/app/SettingsTest.cpp compares them).
constexpr std::array kKeys{
    SettingKey{"ports/pattern", SettingType::Text, "",
               "the glob of the ports to scan instead of the machine's USB serial ports; empty: the USB "
               "serial ports. `--ports` and a non-empty `ROMBEX_PORTS` win over it, `--demo` ignores it"},
    SettingKey{kReplyOnDelimiterKey, SettingType::Bool, "false",
               "a unit's reply is handled as soon as its closing delimiter arrives instead of after 5 ms of "
               "quiet line; a frame that arrived before the command it would answer is dropped. Turn it on "
               "only after a trial run on the line's real units (see *Replies without the quiet wait*); "
               "takes effect when the ports are next opened (查找设备 or a restart)"},
    SettingKey{"ports/watch", SettingType::Bool, "true",
               "connect units as they are plugged in and take pulled ones offline at once, without pressing "
               "\"连接设备\": the port folders are looked at four times a second, and a port is opened only when "
               "it appears"},
    SettingKey{"ports/channel1", SettingType::Text, "",
               "pins channel 1 to the port of this stable name (`/dev/serial/by-path/...`: the physical USB socket; "
               "`/dev/serial/by-id/...`: the unit's serial number). Pinned, the channel takes only that port and stays "
               "OFFLINE while it is absent; the channels without a pin take the other ports in order"},
    SettingKey{"ports/channel2", SettingType::Text, "",
               "pins channel 2 to the port of this stable name; see `ports/channel1`"},
    SettingKey{"ports/channel3", SettingType::Text, "",
               "pins channel 3 to the port of this stable name; see `ports/channel1`"},
    SettingKey{"ports/channel4", SettingType::Text, "",
               "pins channel 4 to the port of this stable name; see `ports/channel1`"},
    SettingKey{"station/locked", SettingType::Bool, "false",
               "locked production mode: chip choice, file and project loading other than by a job code, the "
               "settings edits, erase, protection, option bytes, OTP, the firmware upgrade command and read-back "
               "are refused in the window and the command line until an engineer unlocks with the password. "
               "Taken from the station file only; without a usable `station/engineerPassword` the station cannot "
               "be locked"},
    SettingKey{"station/engineerPassword", SettingType::Text, "",
               "the engineer password as a salted Argon2id hash, "
               "`$argon2id$v=19$m=KIB,t=PASSES,p=LANES$SALT$HASH` (base64 without padding), as \"Set engineer "
               "password…\" writes it; never the password itself. Taken from the station file only"},
    SettingKey{"station/name", SettingType::Text, "",
               "the station's name in each chip record's `station` column; empty: the computer's host name. "
               "`--station` wins over it for one command"},
    SettingKey{"station/jobsFolder", SettingType::Text, "Jobs/",
               "the folder of the project files a job's code loads (a code names a file in it, with or without "
               "`.PBK`); a relative path is relative to the program folder"},
    SettingKey{"station/operatorPrefix", SettingType::Text,
               "OP:", "a scanned code beginning with it names the operator (`OP:Alice`); empty: no code does"},
    SettingKey{"station/workOrderPrefix", SettingType::Text,
               "WO:", "a scanned code beginning with it names the work order (`WO:4711`); empty: no code does"},
    SettingKey{"plant/conninfo", SettingType::Text, "",
               "the plant database every record is also sent to: a libpq connection string (`host=db.plant "
               "dbname=rombexzoz user=station7 sslmode=verify-full`, or a `postgresql://` URI) without a "
               "password, which comes from a password file only its owner may read (`~/.pgpass` or "
               "`PGPASSFILE`); empty: none. `--plant` wins over it for one command"},
    SettingKey{kPlantSerialBlockKey, SettingType::Integer, "100",
               "how many numbers of a plant series the station leases from the plant database at a time: it "
               "works on its block while the server is away, and refuses serialized chips (never repeats a "
               "number) once the block is used up and no new one can be leased",
               1, 100000},
    SettingKey{kStopWhenUnwritableKey, SettingType::Bool, "yes",
               "while chip records cannot be written (a full disk, a read-only records folder, a database "
               "that cannot be used) they wait in memory and are tried again every 5 s, and the commands that "
               "make chips (download, auto, blank check, erase, program, verify, protection) are refused until "
               "they are written; running chips finish, and the units' own chips are recorded (they wait too). "
               "`no`: production goes on. Either way at most 100,000 records wait; the oldest beyond go to "
               "`rombex-unwritten-records-DATE.csv` in the temporary folder, which `records import --file` "
               "takes in"},
    SettingKey{"production/sounds", SettingType::Bool, "yes",
               "the production view plays a short sound when a chip passes and another when it fails; "
               "`no`: silent"},
};

// A linear search. The result kKeys.size() means "unknown", and callers check for it.
size_t IndexOf(const std::string& name) {
    for (size_t i = 0; i < kKeys.size(); ++i)
        if (name == kKeys[i].name) return i;
    return kKeys.size();
}

// Integer keys show their range: the plant block-size key gives "whole number 1..100000".
std::string TypeText(const SettingKey& key) {
    switch (key.type) {
        case SettingType::Text: return "text";
        case SettingType::Bool: return "yes/no";
        case SettingType::Integer: return "whole number " + std::to_string(key.min) + ".." + std::to_string(key.max);
    }
    return {};
}

// An empty folder gives an empty path, which later means no file is looked for. Otherwise the file
// lies in the program's own subfolder of that folder.
std::string Join(const std::string& folder, const char* file) {
    if (folder.empty()) return {};
    return (std::filesystem::path(folder) / "rombexzoz" / file).string();
}

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const SettingKey> SettingKeys() { return kKeys; }

std::string SettingsReference() {
    std::string text = "| Key | Type | Default | Meaning |\n|---|---|---|---|\n";
    for (const SettingKey& key : kKeys) {
        // An empty default is shown as "(empty)", and any other default in backquotes.
        const std::string value = *key.defaultValue ? std::string("`") + key.defaultValue + "`" : "(empty)";
        text += std::string("| `") + key.name + "` | " + TypeText(key) + " | " + value + " | " + key.meaning + " |\n";
    }
    return text;
}

const char* SourceName(SettingSource source) {
    switch (source) {
        case SettingSource::Default: return "default";
        case SettingSource::UserFile: return "user";
        case SettingSource::StationFile: return "station";
    }
    return "";
}

SettingsFiles FindSettingsFiles(const kit::EnvLookup& env,
                                const std::function<bool(const std::string&)>& stationExists) {
    SettingsFiles files{
        Join(kit::UserConfigFolder(env), "settings.ini"), Join(kit::StationConfigFolder(env), "station.ini"), {}};
    // An unset or empty variable leaves the usual station path in place.
    const char* other = env("ROMBEX_STATION_FILE");
    if (other == nullptr || *other == '\0') return files;
    std::error_code error;
    // Tests can pass stationExists. Otherwise the filesystem is asked, and a failed check lands in
    // error and counts as absent.
    const bool present = stationExists ? stationExists(files.station) : std::filesystem::exists(files.station, error);
    // The variable's file is used only when there is no station folder or no file in it. An
    // existing usual file wins, and the note says why the variable was set aside.
    if (!files.station.empty() && present)
        files.note = "ROMBEX_STATION_FILE is set aside: the station file " + files.station + " is there";
    else
        files.station = other;
    return files;
}

Settings::Settings() {
    // One value per key, in table order, so values_[i] always matches kKeys[i].
    for (const SettingKey& key : kKeys) values_.push_back({key.defaultValue, SettingSource::Default, {}, 0});
}

const SettingValue& Settings::Get(const std::string& name) const {
    const size_t i = IndexOf(name);
    // An unknown name throws instead of giving a default, so a misspelt key in code fails at once.
    if (i == kKeys.size()) throw std::out_of_range("no setting " + name);
    return values_[i];
}

// A file's value is stored as true/false; a default as the table writes it.
bool Settings::Bool(const std::string& name) const {
    const std::string& text = Get(name).text;
    // Both spellings count as true. Any other text, including empty, is false.
    return text == "true" || text == "yes";
}

// The text is parsed in base 10. A file's value was range-checked in Apply, and a default is the
// table's own text.
int64_t Settings::Integer(const std::string& name) const { return std::strtoll(Get(name).text.c_str(), nullptr, 10); }

void Settings::Apply(const kit::IniFileRead& read, SettingSource source) {
    // Any source other than StationFile fills the user file's state.
    SettingsFileState& state = source == SettingSource::StationFile ? Station : User;
    state.path = read.document.file;
    state.state = read.state;
    const kit::IniDocument& document = read.document;
    if (!document.errors.empty()) Faulty = true;
    // The file's faults and the problems of its entries, in line order.
    auto error = document.errors.begin();
    // The lambda advances one shared iterator. Each file error is therefore pushed exactly once,
    // just before the first entry at or after its line, which keeps Problems in line order.
    const auto faultsBefore = [&](int line) {
        for (; error != document.errors.end() && error->line < line; ++error) Problems.push_back(error->text);
    };
    for (const kit::IniEntry& entry : document.entries) {
        faultsBefore(entry.line);
        const size_t i = IndexOf(entry.key);
        // An unknown key is reported but does not set Faulty and changes no value.
        if (i == kKeys.size()) {
            Problems.push_back(document.file + ":" + std::to_string(entry.line) + ": unknown key '" + entry.key +
                               "' (ignored)");
            continue;
        }
        const SettingKey& key = kKeys[i];
        std::string text, fault;
        switch (key.type) {
            case SettingType::Text: text = entry.value; break;
            case SettingType::Bool: {
                const auto value = kit::IniBool(document, entry);
                // A file's yes/no is stored as "true" or "false", whatever spelling the file used.
                if (value.value) text = *value.value ? "true" : "false";
                fault = value.error;
                break;
            }
            case SettingType::Integer: {
                const auto value = kit::IniInteger(document, entry, key.min, key.max);
                if (value.value) text = std::to_string(*value.value);
                fault = value.error;
                break;
            }
        }
        // A faulty entry leaves values_[i] unchanged. The message says "the user's value" for any
        // value not taken from the default.
        if (!fault.empty()) {
            Problems.push_back(fault + "; " +
                               (values_[i].source == SettingSource::Default ? "the default" : "the user's value") +
                               " holds");
            Faulty = true;
            continue;
        }
        // The file and line are kept with the value, so a later report can say where it came from.
        values_[i] = {text, source, document.file, entry.line};
    }
    // The maximum line number flushes the file errors that come after the last entry.
    faultsBefore(std::numeric_limits<int>::max());
}

std::string Settings::Summary() const {
    // Both paths are empty only when FindSettingsFiles found neither folder.
    if (User.path.empty() && Station.path.empty()) return {};  // none looked for
    std::string text = "Settings:";
    const auto describe = [&text](const SettingsFileState& file, const char* role) {
        // The text ends in ':' only before the first file, so later files are separated by ';'.
        // Example: "Settings: read A; no B".
        if (text.back() != ':') text += ';';
        if (file.path.empty()) {
            text += std::string(" no ") + role + " file (no folder for it)";
            return;
        }
        switch (file.state) {
            case kit::IniFileState::Read: text += " read " + file.path; break;
            case kit::IniFileState::Missing: text += " no " + file.path; break;
            case kit::IniFileState::Unreadable: text += " cannot read " + file.path; break;
        }
    };
    describe(User, "user");
    describe(Station, "station");
    return text;
}

Settings LoadSettings(const SettingsFiles& files) {
    Settings settings;
    if (!files.note.empty()) settings.Problems.push_back(files.note);
    const auto load = [&settings](const std::string& path, SettingSource source) {
        kit::IniFileRead read;
        // An empty path still applies a default read, so the file's state and path are recorded as
        // well.
        if (!path.empty()) read = kit::ReadIniFile(path);
        settings.Apply(read, source);
    };
    load(files.user, SettingSource::UserFile);
    load(files.station, SettingSource::StationFile);
    // Only a file actually read is checked for permissions. The finding is added as a problem; the
    // values are not refused.
    if (settings.Station.state == kit::IniFileState::Read)
        if (const std::string why = kit::WritableByNonAdministrators(files.station); !why.empty())
            settings.Problems.push_back(files.station + ": not protected (" + why +
                                        "): read all the same, but anyone who can change it sets the station");
    return settings;
}

Settings LoadSettings() {
    // The process environment is read through std::getenv.
    return LoadSettings(FindSettingsFiles([](const char* name) { return std::getenv(name); }));
}

std::string StationName(const Settings& settings) {
    const std::string& name = settings.Text("station/name");
    // An empty station name falls back to the computer's host name.
    return name.empty() ? kit::HostName() : name;
}

std::string DefaultPortPattern(const char* portsVariable, const Settings& settings) {
    // A non-empty ports variable wins. An empty one counts as unset.
    if (portsVariable != nullptr && *portsVariable != '\0') return portsVariable;
    return settings.Text("ports/pattern");
}

}  // namespace app
