// rombexzoz-cli on a station its station file locks: what runs, what is
// refused with exit status 4, and --unlock-file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "RunCli.h"
#include "crypto/PasswordHash.h"
#include "support/TempDir.h"

namespace {

using cli_test::RunCli;

// Plain text here; the station file stores only its hash.
constexpr const char* kPassword = "Line4-engineer";

// ROMBEX_STATION_FILE names a locked station file for the executables the
// test starts (taken only where the system's own station file is absent).
struct LockedPlace {
    // dir is declared first, so the two paths built from it are valid.
    testing_support::TempDir dir;
    std::string station = (dir.path() / "station.ini").string();
    std::string unlock = (dir.path() / "unlock.txt").string();
    std::string oldStation;
    bool hadStation = false;

    explicit LockedPlace(bool withPassword = true) {
        if (std::filesystem::exists("/etc/rombexzoz/station.ini"))
            ADD_FAILURE() << "this machine's station file would set ROMBEX_STATION_FILE aside";
        // Without a password the file still says locked = yes, which one test uses to check that
        // no lock is in force.
        std::ofstream(station)
            << "[station]\nlocked = yes\n"
            << (withPassword ? "engineerPassword = " + crypto::HashPassword(kPassword, crypto::kTestCost) + "\n" : "");
        // The old value, or its absence, is saved for the destructor.
        if (const char* old = std::getenv("ROMBEX_STATION_FILE")) {
            hadStation = true;
            oldStation = old;
        }
        setenv("ROMBEX_STATION_FILE", station.c_str(), 1);
        // 0600 leaves the file readable by its owner alone, the mode the unlock tests start from.
        WriteUnlockFile(std::string(kPassword) + "\n", 0600);
    }
    ~LockedPlace() {
        if (hadStation)
            setenv("ROMBEX_STATION_FILE", oldStation.c_str(), 1);
        else
            unsetenv("ROMBEX_STATION_FILE");
    }
    // Truncates, writes, and then sets the mode, so the mode is exactly the one given whatever the
    // umask.
    void WriteUnlockFile(const std::string& text, mode_t mode) {
        std::ofstream(unlock, std::ios::binary | std::ios::trunc) << text;
        chmod(unlock.c_str(), mode);
    }
};

TEST(StationLockCli, RefusesWhatChangesTheJobAndRunsWhatChangesNothing) {
    LockedPlace place;
    const std::string pbk = (place.dir.path() / "job.PBK").string();
    const std::vector<std::pair<std::vector<std::string>, const char*>> refused = {
        {{"run", "erase", "--chip", "HC32F460", "--demo"}, "erasing chips"},
        {{"run", "protect", "--chip", "HC32F460", "--demo"}, "setting the protection"},
        {{"run", "read-option", "--chip", "HC32F460", "--demo"}, "option bytes"},
        {{"run", "read-id", "--chip", "HC32F460", "--demo"}, "reading chips back"},
        {{"run", "read-address", "0x0", "16", "--demo"}, "reading chips back"},
        {{"run", "upgrade", "--demo"}, "the firmware upgrade command"},
        {{"run", "blank", "--chip", "HC32F460", "--demo"}, "choosing the chip"},
        {{"run", "download", "--project", pbk, "--demo"}, "loading a project file"},
        {{"run", "auto", "--demo"}, "only a job given by its code"},
        {{"image", "convert", "a.hex", "b.bin", "--chip", "HC32F460"}, "loading an object file"},
        {{"project", "save", pbk, "--chip", "HC32F460", "--image", "a.hex"}, "loading a project file"},
        {{"monitor", "--demo", "--project", pbk}, "loading a project file"},
    };
    // Every refusal exits 4 and names both the lock and what the command would have done.
    for (const auto& [args, why] : refused) {
        const auto run = RunCli(args);
        EXPECT_EQ(run.status, 4) << args[0] << " " << args[1] << "\n" << run.err;
        EXPECT_NE(run.err.find("the station is locked for production"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(why), std::string::npos) << run.err;
    }
    // Commands that change no job, chip or file still run on a locked station.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"settings"}, {"chips"}, {"chip", "HC32F460"}, {"--version"}, {"--help"}, {"run", "--help"}}) {
        const auto run = RunCli(args);
        EXPECT_EQ(run.status, 0) << args[0] << "\n" << run.err;
    }
    // A job given by its code passes the lock (what the code names is the
    // job command's business).
    const auto job = RunCli({"run", "auto", "--job", "LINE4", "--demo"});
    EXPECT_NE(job.status, 4) << job.err;
    EXPECT_EQ(job.err.find("locked"), std::string::npos) << job.err;
    // JSON: the error event and the result carry the status.
    const auto json = RunCli({"run", "erase", "--chip", "HC32F460", "--demo", "--json"});
    EXPECT_EQ(json.status, 4);
    // In JSON mode the refusal's status also appears in the result as exitStatus 4.
    EXPECT_NE(json.out.find("\"exitStatus\":4"), std::string::npos) << json.out;
}

TEST(StationLockCli, TheEngineerPasswordInAnOwnersFileUnlocksOneInvocation) {
    LockedPlace place;
    const std::vector<std::string> readId = {"run", "read-id", "--chip", "HC32F002C4PZ", "--demo"};
    auto unlocked = readId;
    // --unlock-file goes after "run read-id", at index 2.
    unlocked.insert(unlocked.begin() + 2, {"--unlock-file", place.unlock});
    const auto run = RunCli(unlocked);
    EXPECT_EQ(run.status, 0) << run.err;
    // An unlock lasts for one invocation only.
    EXPECT_EQ(RunCli(readId).status, 4) << "the next invocation is locked again";

    place.WriteUnlockFile("not-it\n", 0600);
    const auto wrong = RunCli(unlocked);
    EXPECT_EQ(wrong.status, 4);
    EXPECT_NE(wrong.err.find("wrong engineer password"), std::string::npos) << wrong.err;
    // The wrong password must not appear in the error.
    EXPECT_EQ(wrong.err.find("not-it"), std::string::npos);

    // 0640 lets the group read the file and 0604 lets others read it. Either is refused with exit
    // 2 and the hint chmod 600, even with the right password.
    for (mode_t mode : {0640, 0604}) {
        place.WriteUnlockFile(std::string(kPassword) + "\n", mode);
        const auto open = RunCli(unlocked);
        EXPECT_EQ(open.status, 2) << mode;
        EXPECT_NE(open.err.find("readable by"), std::string::npos) << open.err;
        EXPECT_NE(open.err.find("chmod 600"), std::string::npos) << open.err;
    }
    // A missing unlock file, or --unlock-file with no path, exits 2.
    const auto missing = RunCli({"settings", "--unlock-file", (place.dir.path() / "none").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(RunCli({"settings", "--unlock-file"}).status, 2);
}

// A script may hand the password over through a pipe: a FIFO whose writer
// writes the line unlocks; one that nobody writes is refused after a few
// seconds instead of holding the command; a device is refused at once.
TEST(StationLockCli, TheUnlockFileMayBeAPipeThatIsWrittenInTime) {
    LockedPlace place;
    const std::string fifo = (place.dir.path() / "unlock.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> settings = {"settings", "--unlock-file", fifo};

    // Opening the FIFO for writing blocks until the program opens it for reading, so the writer
    // runs in a thread and is joined only after the command returns.
    std::thread writer([&fifo] {
        std::ofstream(fifo, std::ios::binary) << kPassword << "\n";  // blocks until the program opens it
    });
    const auto run = RunCli(settings);
    writer.join();
    EXPECT_EQ(run.status, 0) << run.err;

    // Nobody writes this time, so the program gives up waiting and exits 2 instead of hanging.
    const auto unwritten = RunCli(settings);
    EXPECT_EQ(unwritten.status, 2);
    EXPECT_NE(unwritten.err.find("nothing came through the pipe"), std::string::npos) << unwritten.err;

    // A device such as /dev/zero is refused with exit 2, and the message names the path.
    const auto device = RunCli({"settings", "--unlock-file", "/dev/zero"});
    EXPECT_EQ(device.status, 2);
    EXPECT_NE(device.err.find("the unlock file /dev/zero"), std::string::npos) << device.err;
}

TEST(StationLockCli, WithoutAPasswordTheStationIsNotLocked) {
    LockedPlace place(false);
    // The input file does not exist, so the conversion fails. The test checks only that the
    // failure is not the lock's status 4.
    const auto run =
        RunCli({"image", "convert", (place.dir.path() / "none.hex").string(), (place.dir.path() / "out.bin").string()});
    EXPECT_NE(run.status, 4) << run.err;
    EXPECT_EQ(run.err.find("locked"), std::string::npos) << run.err;
}

}  // namespace
