// The settings model: where the files are, how the two merge, what the log
// is told, and that the README lists every key.
#include "app/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/MainForm.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/ScriptedUi.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Where each system keeps the two files, from its environment.
#ifdef _WIN32
constexpr const char* kSystemStation = "C:\\ProgramData\\rombexzoz\\station.ini";
// On Windows the station file sits under ProgramData and the user file under APPDATA.
const std::map<std::string, std::string> kStationEnv = {{"ProgramData", "C:\\ProgramData"}};
const std::map<std::string, std::string> kUserEnv = {{"APPDATA", "C:\\cfg"}};
const std::map<std::string, std::string> kRelativeUserEnv = {{"APPDATA", "relative"}};
constexpr const char* kUserFile = "C:\\cfg\\rombexzoz\\settings.ini";
constexpr const char* kRelativeUserFile = "";
#else
// The POSIX station path is fixed, so its environment map is empty.
constexpr const char* kSystemStation = "/etc/rombexzoz/station.ini";
const std::map<std::string, std::string> kStationEnv = {};
const std::map<std::string, std::string> kUserEnv = {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/op"}};
const std::map<std::string, std::string> kRelativeUserEnv = {{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/op"}};
constexpr const char* kUserFile = "/cfg/rombexzoz/settings.ini";
constexpr const char* kRelativeUserFile = "/home/op/.config/rombexzoz/settings.ini";
#endif

// std::map::insert keeps existing keys, so where both maps hold a name, the value from a wins.
std::map<std::string, std::string> With(std::map<std::string, std::string> a,
                                        const std::map<std::string, std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// The lambda owns the map by move capture, so the pointers it returns stay valid as long as the
// lookup does. An absent name gives nullptr, as getenv does.
kit::EnvLookup Env(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> const char* {
        const auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.c_str();
    };
}

// Both paths point into a temp folder, and the third member is left empty. Neither file exists
// until User or Station writes it, so an untouched Files reads as absent.
struct Files {
    TempDir dir;
    app::SettingsFiles files{(dir.path() / "user.ini").string(), (dir.path() / "station.ini").string(), {}};
    // Binary mode writes the "\n" line ends unchanged, so the line numbers in the checks match the
    // text.
    void User(const std::string& text) { std::ofstream(files.user, std::ios::binary) << text; }
    void Station(const std::string& text) { std::ofstream(files.station, std::ios::binary) << text; }
};

TEST(SettingsFiles, FoundFromTheEnvironment) {
    // No file exists anywhere, so the paths come from the environment alone and no note is made.
    const auto absent = [](const std::string&) { return false; };
    const app::SettingsFiles found = app::FindSettingsFiles(Env(With(kUserEnv, kStationEnv)), absent);
    EXPECT_EQ(found.user, kUserFile);
    EXPECT_EQ(found.station, kSystemStation);
    EXPECT_EQ(found.note, "");
    EXPECT_EQ(app::FindSettingsFiles(Env(With(kRelativeUserEnv, kStationEnv)), absent).user, kRelativeUserFile);
    // With an empty environment there is no user file.
    EXPECT_EQ(app::FindSettingsFiles(Env({}), absent).user, "");
    // ROMBEX_STATION_FILE names the station file only while the system one is absent.
    EXPECT_EQ(app::FindSettingsFiles(Env({{"ROMBEX_STATION_FILE", "/tmp/s.ini"}}), absent).station, "/tmp/s.ini");
}

TEST(SettingsFiles, StationFileOfTheEnvironmentNeverSetsAsideTheSystemOne) {
    // Only the system station file exists. It wins over the variable, and the note says the
    // variable was set aside.
    const auto present = [](const std::string& path) { return path == kSystemStation; };
    const app::SettingsFiles files =
        app::FindSettingsFiles(Env(With({{"ROMBEX_STATION_FILE", "/tmp/s.ini"}}, kStationEnv)), present);
    EXPECT_EQ(files.station, kSystemStation);
    EXPECT_EQ(files.note,
              std::string("ROMBEX_STATION_FILE is set aside: the station file ") + kSystemStation + " is there");
}

TEST(Settings, DefaultsWithoutFiles) {
    Files f;
    const app::Settings settings = app::LoadSettings(f.files);
    EXPECT_EQ(settings.Text("ports/pattern"), "");
    // A key present in no file reports Default as its source.
    EXPECT_EQ(settings.Get("ports/pattern").source, app::SettingSource::Default);
    EXPECT_TRUE(settings.Problems.empty());
    EXPECT_FALSE(settings.Faulty);
    EXPECT_EQ(settings.Summary(), "Settings: no " + f.files.user + "; no " + f.files.station);
    // A key the model does not know throws std::out_of_range rather than giving an empty value.
    EXPECT_THROW(settings.Get("no/such"), std::out_of_range);
}

TEST(Settings, StationWinsOverUserWhichWinsOverDefault) {
    Files f;
    f.User("[ports]\npattern = /dev/user*\n");
    app::Settings user = app::LoadSettings(f.files);
    EXPECT_EQ(user.Text("ports/pattern"), "/dev/user*");
    EXPECT_EQ(user.Get("ports/pattern").source, app::SettingSource::UserFile);
    EXPECT_EQ(user.Get("ports/pattern").line, 2);

    f.Station("; the line's ports\n[ports]\npattern = /dev/station*\n");
    const app::Settings both = app::LoadSettings(f.files);
    const app::SettingValue& value = both.Get("ports/pattern");
    EXPECT_EQ(value.text, "/dev/station*");
    EXPECT_EQ(value.source, app::SettingSource::StationFile);
    EXPECT_EQ(value.file, f.files.station);
    EXPECT_EQ(value.line, 3);
    EXPECT_EQ(both.Summary(), "Settings: read " + f.files.user + "; read " + f.files.station);
}

TEST(Settings, FaultsAndUnknownKeysAreLoggedInLineOrderAndCostOnlyTheirLine) {
    Files f;
    // The user file holds a key unknown in its section and a line of no known form; the station
    // file holds an unknown key and an unclosed header. Problems come per file in line order, user
    // file first, each as path:line, and the lines around them still load.
    f.User("[ports]\npattern = /dev/user*\n[link]\nfastReplies = yes\nnot a line\n");
    f.Station("[ports]\npattern = /dev/station*\nextra = 1\n[bad\n");
    const app::Settings settings = app::LoadSettings(f.files);
    EXPECT_EQ(settings.Text("ports/pattern"), "/dev/station*");
    EXPECT_EQ(settings.Problems, (std::vector<std::string>{
                                     f.files.user + ":4: unknown key 'link/fastReplies' (ignored)",
                                     f.files.user + ":5: expected 'key = value', '[section]' or a comment",
                                     f.files.station + ":3: unknown key 'ports/extra' (ignored)",
                                     f.files.station + ":4: a section header ends with ']'",
                                 }));
    // Faulty because of the malformed line and the unclosed header; the second case below has only
    // an unknown key.
    EXPECT_TRUE(settings.Faulty);

    f.User("[ports]\npattern = /dev/user*\n[future]\nkey = 1\n");
    // An empty station file is read and adds nothing.
    f.Station("");
    const app::Settings unknownOnly = app::LoadSettings(f.files);
    EXPECT_EQ(unknownOnly.Problems.size(), 1u);
    EXPECT_FALSE(unknownOnly.Faulty) << "an unknown key is no fault: a later version may know it";
}

TEST(Settings, UnreadableFileKeepsDefaults) {
    Files f;
    // A folder at the user file's path cannot be read as a file. It is marked Unreadable, the
    // defaults stay, and the summary says "cannot read".
    fs::create_directory(f.files.user);  // a folder where the file should be
    const app::Settings settings = app::LoadSettings(f.files);
    EXPECT_EQ(settings.User.state, kit::IniFileState::Unreadable);
    EXPECT_EQ(settings.Text("ports/pattern"), "");
    EXPECT_TRUE(settings.Faulty);
    EXPECT_EQ(settings.Summary(), "Settings: cannot read " + f.files.user + "; no " + f.files.station);
}

TEST(Settings, PortPatternPrecedence) {
    Files f;
    f.User("[ports]\npattern = /dev/file*\n");
    const app::Settings settings = app::LoadSettings(f.files);
    // A non-empty argument wins. An empty one or nullptr falls back to the setting, and with
    // default Settings the result is empty.
    EXPECT_EQ(app::DefaultPortPattern("/dev/env*", settings), "/dev/env*");
    EXPECT_EQ(app::DefaultPortPattern("", settings), "/dev/file*") << "an empty variable is unset";
    EXPECT_EQ(app::DefaultPortPattern(nullptr, settings), "/dev/file*");
    EXPECT_EQ(app::DefaultPortPattern(nullptr, app::Settings{}), "");
}

TEST(Settings, ReadmeListsEveryKey) {
    const fs::path tree = testing_support::SourceTree();
    // Skipped, not failed, when the build cannot find the source tree.
    if (tree.empty()) GTEST_SKIP() << "no source tree beside the build";
    std::ifstream in(tree / "README.md", std::ios::binary);
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(readme.find("## Settings\n"), std::string::npos);
    // The whole generated reference must appear verbatim in the README, so a new or renamed key
    // needs the README's table updated.
    EXPECT_NE(readme.find(app::SettingsReference()), std::string::npos)
        << "the README's table of settings keys must read:\n"
        << app::SettingsReference();
}

TEST(Settings, StartUpLogsTheFilesAndTheirProblems) {
    Files f;
    f.User("[ports]\npattern = /dev/user*\nnonsense\n");
    testing_support::ScriptedUi ui;
    kit::EventQueue events;
    testing_support::FixedClock clock;
    TempDir folder;
    // NoPorts gives the form no serial ports.
    app::MainForm form(app::MainFormEnv{
        ui, events, clock, folder.folder(), testing_support::NoPorts(), {}, app::LoadSettings(f.files)});
    form.FormShow();
    const auto& lines = form.Controls.Log.InfoMemo.lines();
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // Log lines carry "> " and the FixedClock's time. The line "nonsense" is the user file's third
    // line, hence ":3:" in the problem line.
    EXPECT_TRUE(has("> 14:03:59 Settings: read " + f.files.user + "; no " + f.files.station));
    EXPECT_TRUE(has("> 14:03:59 Settings: " + f.files.user + ":3: expected 'key = value', '[section]' or a comment"));
    // The user file's setting reaches the form despite the faulty line after it.
    EXPECT_EQ(form.ProgramSettings().Text("ports/pattern"), "/dev/user*");
}

}  // namespace
