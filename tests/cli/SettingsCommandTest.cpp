// `rombexzoz-cli settings` and the settings files as the command line reads
// them: the executable with its environment pointed at temporary files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "RunCli.h"
#include "sim/Simulator.h"
#include "support/TempDir.h"

namespace {

using cli_test::RunCli;

// Sets environment variables for the executables a test starts and puts
// the old values back afterwards.
class EnvGuard {
public:
    // Only the first Set of a name saves the old value, so the destructor restores the value from
    // before the test, whatever was set since. A nullopt value unsets the variable.
    void Set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    // Variables that were absent are unset again rather than left empty.
    ~EnvGuard() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// A user's configuration folder and a station file, both temporary.
struct SettingsPlace {
    // Members are built in the order declared, so dir exists before user and station take their
    // paths from it. env is destroyed before dir, restoring the variables before the folder goes.
    testing_support::TempDir dir;
    EnvGuard env;
    std::string user = (dir.path() / "config" / "rombexzoz" / "settings.ini").string();
    std::string station = (dir.path() / "station.ini").string();
    SettingsPlace() {
        // The check fails the test but does not stop it.
        if (std::filesystem::exists("/etc/rombexzoz/station.ini"))
            ADD_FAILURE() << "this machine's station file would set ROMBEX_STATION_FILE aside";
        std::filesystem::create_directories(std::filesystem::path(user).parent_path());
        // XDG_CONFIG_HOME puts the user file at config/rombexzoz/settings.ini inside the folder.
        // ROMBEX_PORTS is unset, so the port pattern can come only from the files.
        env.Set("XDG_CONFIG_HOME", (dir.path() / "config").string());
        env.Set("ROMBEX_STATION_FILE", station);
        env.Set("ROMBEX_PORTS", std::nullopt);
    }
    // Binary mode writes the text byte for byte, so the CRLF endings of one test reach the file as
    // they are.
    void User(const std::string& text) { std::ofstream(user, std::ios::binary) << text; }
    void Station(const std::string& text) {
        std::ofstream(station, std::ios::binary) << text;
        // The mode is set after writing, so the file's permissions do not depend on the umask.
        chmod(station.c_str(), 0644);
    }
};

TEST(SettingsCommand, PrintsEveryKeyWithItsSource) {
    SettingsPlace s;
    // With both files missing, the output is exactly two file lines and two keys with their
    // defaults: the pattern empty, sounds yes.
    const auto defaults = RunCli({"settings"});
    EXPECT_EQ(defaults.status, 0) << defaults.err;
    EXPECT_EQ(defaults.out, "user file: " + s.user + " (missing)\nstation file: " + s.station +
                                " (missing)\nports/pattern =   [default]\nproduction/sounds = yes  [default]\n");

    s.User("[ports]\r\npattern = /dev/user*\r\n");
    const auto user = RunCli({"settings"});
    EXPECT_EQ(user.OutLines().at(2), "ports/pattern = /dev/user*  [user " + s.user + ":2]");

    s.Station("[ports]\npattern = /dev/station*\n");
    const auto json = RunCli({"settings", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(
        json.OutLines(),
        (std::vector<std::string>{
            R"({"event":"file","role":"user","path":")" + s.user + R"(","state":"read"})",
            R"({"event":"file","role":"station","path":")" + s.station + R"(","state":"read"})",
            R"({"event":"setting","key":"ports/pattern","type":"text","value":"/dev/station*","source":"station","file":")" +
                s.station + R"(","line":2})",
            R"({"event":"setting","key":"production/sounds","type":"bool","value":"yes","source":"default"})",
            R"({"event":"result","keys":2,"problems":0,"ok":true,"exitStatus":0})",
        }));
}

TEST(SettingsCommand, AFaultyFileIsReportedWithItsLineAndExitsTwo) {
    SettingsPlace s;
    s.User("[ports]\npattern = /dev/user*\n[future]\nkey = 1\n");
    const auto unknown = RunCli({"settings"});
    EXPECT_EQ(unknown.status, 0) << "an unknown key is no fault";
    EXPECT_EQ(unknown.err, "rombexzoz-cli: " + s.user + ":4: unknown key 'future/key' (ignored)\n");

    // A line without '=' makes the station file faulty. The exit is 2, yet the output still lists
    // settings, with the user's pattern kept.
    s.Station("[ports]\npattern /dev/x\n");
    const auto faulty = RunCli({"settings"});
    EXPECT_EQ(faulty.status, 2);
    EXPECT_NE(faulty.err.find("rombexzoz-cli: " + s.station + ":2: expected 'key = value', '[section]' or a comment\n"),
              std::string::npos)
        << faulty.err;
    EXPECT_EQ(faulty.OutLines().at(2), "ports/pattern = /dev/user*  [user " + s.user + ":2]")
        << "the user's value holds";
    // An extra argument exits 2.
    EXPECT_EQ(RunCli({"settings", "extra"}).status, 2);
}

TEST(SettingsCommand, RunScansThePortsOfTheSettingUnlessTheVariableNamesOthers) {
    SettingsPlace s;
    sim::SimulatorOptions options;
    options.dir = s.dir.path() / "units";
    sim::Simulator units(options);
    units.Start();
    // The simulated units are reachable only through the user file's pattern, so "started":4 shows
    // the run read it.
    s.User("[ports]\npattern = " + units.Dir().string() + "/" + sim::kPortPrefix + "*\n");

    const auto run = RunCli({"run", "reset", "--chip", "HC32F030K8TA", "--json"});
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("Settings: read " + s.user + "; no " + s.station), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(R"("started":4)"), std::string::npos) << run.out;

    // The variable wins over the file. A pattern that matches nothing exits 3. The guard already
    // holds the value from before the test, so the destructor restores it.
    s.env.Set("ROMBEX_PORTS", "/nonexistent/tty*");
    EXPECT_EQ(RunCli({"run", "reset", "--chip", "HC32F030K8TA"}).status, 3);
}

}  // namespace
