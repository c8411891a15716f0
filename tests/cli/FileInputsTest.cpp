// Every file the command line reads, given a FIFO that nobody writes or a
// device that never ends (/dev/zero, named by a link with the file kind's
// extension): each command ends with exit status 2 and says the file is
// not a regular file, instead of waiting for ever or filling the memory.
// The only time limit is RunCli's, far beyond any command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "RunCli.h"
#include "app/ChipRecords.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using cli_test::RunCli;

constexpr const char* kChip = "HC32L136K8TA";
constexpr char kHex[] = ":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n";

// A FIFO and a link to /dev/zero under each name, in one folder.
struct Inputs {
    testing_support::TempDir dir;
    std::string Fifo(const std::string& name) {
        const std::string path = (dir.path() / ("fifo-" + name)).string();
        if (!fs::exists(path) && mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path;
        return path;
    }
    std::string Zero(const std::string& name) {
        const std::string path = (dir.path() / ("zero-" + name)).string();
        if (!fs::exists(path)) fs::create_symlink("/dev/zero", path);
        return path;
    }
    std::string Hex() {
        const std::string path = (dir.path() / "app.hex").string();
        std::ofstream(path) << kHex;
        return path;
    }
};

// Sets an environment variable for the programs the test starts.
struct EnvFor {
    std::string name;
    EnvFor(const char* n, const std::string& value) : name(n) { setenv(n, value.c_str(), 1); }
    ~EnvFor() { unsetenv(name.c_str()); }
};

void ExpectRefused(const std::vector<std::string>& args, const std::string& what, const char* reason) {
    const auto run = RunCli(args);
    EXPECT_EQ(run.status, 2) << what << "\n" << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(reason), std::string::npos) << what << "\n" << run.out << run.err;
}

TEST(CliFileInputs, AFifoOrADeviceIsRefusedAtOnce) {
    Inputs in;
    const std::string hex = in.Hex();
    const std::string out = (in.dir.path() / "out.bin").string();
    for (const bool fifo : {true, false}) {
        const auto file = [&](const std::string& name) { return fifo ? in.Fifo(name) : in.Zero(name); };
        const std::string kind = fifo ? "FIFO: " : "/dev/zero: ";
        const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
            {"image info HEX", {"image", "info", file("a.hex"), "--chip", kChip}},
            {"image info S-record", {"image", "info", file("a.s19"), "--chip", kChip}},
            {"image info binary", {"image", "info", file("a.bin"), "--chip", kChip}},
            {"image info --more", {"image", "info", hex, "--chip", kChip, "--more", file("b.hex")}},
            {"image convert", {"image", "convert", file("c.hex"), out, "--chip", kChip}},
            {"project info", {"project", "info", file("p.PBK")}},
            {"project save --image", {"project", "save", out + ".PBK", "--chip", kChip, "--image", file("d.hex")}},
            {"firmware info", {"firmware", "info", file("f.RFW")}},
            {"records --file", {"records", "--file", file("records.csv")}},
            {"records import --file", {"records", "import", "--file", file("import.csv")}},
        };
        for (const auto& [what, args] : cases) ExpectRefused(args, kind + what, "not a regular file");
        {
            EnvFor station("ROMBEX_STATION_FILE", file("station.ini"));
            ExpectRefused({"settings"}, kind + "settings file", "not a regular file");
        }
    }
}

// The serial scheme file beside a project is read with the project.
TEST(CliFileInputs, AFifoAsTheSchemeFileBesideAProject) {
    Inputs in;
    const std::string pbk = (in.dir.path() / "job.PBK").string();
    const auto saved = RunCli({"project", "save", pbk, "--chip", kChip, "--image", in.Hex()});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const fs::path scheme = in.dir.path() / "job.PBS";
    fs::remove(scheme);
    ASSERT_EQ(mkfifo(scheme.c_str(), 0600), 0);
    ExpectRefused({"project", "info", pbk}, "scheme FIFO", "not a regular file");
}

// The firmware file beside the program, read at the start and by the
// upgrade: a FIFO there is an invalid file, not a start that never ends.
TEST(CliFileInputs, AFifoAsTheFirmwareFileBesideTheProgram) {
    testing_support::TempDir programFolder;
    const fs::path exe = programFolder.path() / "rombexzoz-cli";
    fs::copy_file(cli_test::CliBeside(), exe);
    ASSERT_EQ(mkfifo((programFolder.path() / "RombexZOZ.RFW").c_str(), 0600), 0);
    const auto run = RunCli({"run", "upgrade", "--ports", (programFolder.path() / "none*").string()}, exe.string());
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.out.find("not a regular file"), std::string::npos) << run.out;
}

// A records file is one with a records header, and lines of a record's
// length: anything else is refused rather than read as no records.
TEST(CliFileInputs, ARecordsFileIsOneWithARecordsHeader) {
    testing_support::TempDir dir;
    const auto write = [&dir](const std::string& name, const std::string& text) {
        const std::string path = (dir.path() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    app::ChipRecord r;
    r.Time = "2026-05-17T10:00:00+08:00";
    r.Channel = 1;
    r.Good = true;
    const std::string good = std::string(app::kRecordHeader) + "\r\n" + app::RecordLine(r);
    const struct {
        const char* name;
        std::string text;
        int status;
        const char* says;
    } cases[] = {
        {"a records file", good, 0, "1 records"},
        {"an empty file", "", 0, "0 records"},
        {"a records file a spreadsheet saved with a byte-order mark", "\xEF\xBB\xBF" + good, 0, "1 records"},
        {"a text file", "hello\nworld\n", 2, "not a records file"},
        {"records without their header", app::RecordLine(r) + app::RecordLine(r), 2, "not a records file"},
        {"a line longer than a record's", good + std::string(70000, 'x') + "\n", 2, "line 3 is longer than"},
    };
    for (const auto& c : cases) {
        const std::string path = write(std::string(c.name) + ".csv", c.text);
        for (const bool import : {false, true}) {
            const auto run =
                import ? RunCli({"records", "import", "--file", path}) : RunCli({"records", "--file", path});
            if (import && c.status == 0) continue;  // the import's own tests read good files
            EXPECT_EQ(run.status, c.status) << c.name << (import ? " (import)" : "") << "\n" << run.out << run.err;
            EXPECT_NE((run.out + run.err).find(c.says), std::string::npos)
                << c.name << (import ? " (import)" : "") << "\n"
                << run.out << run.err;
        }
    }
}

// Values that are no value of their kind are refused with exit status 2,
// before anything is sent, instead of being taken as something else.
TEST(CliFileInputs, ValuesOutsideTheirKindAreRefused) {
    testing_support::TempDir dir;
    const std::string bin = (dir.path() / "app.bin").string();
    std::ofstream(bin, std::ios::binary) << std::string(64, '\x5A');
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        // Before, run typed the address in decimal, which the dialog refused,
        // and then loaded the file at the Flash start and programmed it.
        {{"run", "program", "--chip", kChip, "--image", bin, "--bin-offset", "0x80000000", "--demo", "--json"},
         "none of its data lies in the chip's Flash"},
        {{"image", "info", bin, "--chip", kChip, "--bin-offset", "0x80000000"},
         "none of its data lies in the chip's Flash"},
        {{"run", "program", "--chip", kChip, "--image", bin, "--bin-offset", "0x100000000", "--demo", "--json"},
         "is not a valid number"},
        {{"records", "--date", "2026-13-45"}, "not a date of the calendar"},
        {{"records", "--date", "2026-02-30"}, "not a date of the calendar"},
        {{"records", "--date", "2025-02-29"}, "not a date of the calendar"},
        {{"records", "--from", "2026-01-01T25:00"}, "not a time of the calendar"},
        {{"records", "--from", "2026-01-01T23:60"}, "not a time of the calendar"},
        {{"records", "--to", "2026-01-01T23:59:60"}, "not a time of the calendar"},
        {{"records", "--from", "2026-04-31"}, "not a time of the calendar"},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const auto& a : c.args) what += a + " ";
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.status, 2) << what << "\n" << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << what << "\n" << run.out << run.err;
        EXPECT_EQ(run.out.find(R"("event":"end")"), std::string::npos) << what << ": nothing is sent\n" << run.out;
    }
    // A leap day is a day.
    const auto leap = RunCli({"records", "--date", "2024-02-29"});
    EXPECT_EQ((leap.out + leap.err).find("not a date"), std::string::npos) << leap.out << leap.err;
}

}  // namespace
