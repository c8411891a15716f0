// The exit statuses of every command, as the README and --help list them,
// run through the executable: each command in the cases that give each
// status, with --json ending in the one result event that carries it and an
// error that ends a command told first as one error event.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "RunCli.h"
#include "app/ChipRecords.h"
#include "firmware/FirmwareFile.h"
#include "image/IntelHex.h"
#include "sim/SampleFirmware.h"
#include "sim/Simulator.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace {

using cli_test::RunCli;
namespace fs = std::filesystem;

// The chip model the cases name; HC32X999 stands where a model is expected to be refused with
// status 2.
constexpr const char* kChip = "HC32F030K8TA";

// Opens in binary mode so no byte is translated, and truncates any file already at the path before
// writing.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads the whole file byte for byte; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps, in order, every line of standard output that contains part anywhere; the tests count
// these to check that an event appears exactly once or not at all.
std::vector<std::string> Matching(const cli_test::CliRun& run, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& line : run.OutLines())
        if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
}

// The files the cases read and write, made once.
struct Files {
    // Declared first because members are built in declaration order, and the path members below
    // call Path, which reads dir.
    testing_support::TempDir dir;
    std::string hex = Path("a.hex"), badHex = Path("bad.hex"), rfw = Path("good.RFW"), badRfw = Path("bad.RFW");
    std::string pbk = Path("good.PBK"), corruptPbk = Path("corrupt.PBK"), records = Path("records.csv");
    // missing is never created, and unwritable sits under a folder expected not to exist, so any
    // write to it fails with status 2.
    std::string missing = Path("missing"), unwritable = "/nonexistent/folder/out";

    std::string Path(const std::string& name) const { return (dir.path() / name).string(); }

    Files() {
        // 4096 bytes of i * 7 kept to 8 bits, e.g. byte 37 is 259, stored as 3, written as HEX at
        // addresses 0 to 4095.
        std::vector<uint8_t> data(4096);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
        std::ofstream(hex) << image::WriteIntelHex(data, 0, 0, data.size() - 1);
        // The ZZ in place of hex digits makes the file unreadable as Intel HEX.
        std::ofstream(badHex) << ":10000000ZZ\n";
        auto firmware = firmware::BuildFirmwareFile(sim::MakeSampleFirmware("V2.14", 0x2400));
        WriteBytes(rfw, firmware);
        auto damaged = firmware;
        // Flipping one bit of byte 20 of the built file is enough for `firmware info` to call the
        // copy invalid and exit 2.
        damaged[20] ^= 0x01;
        WriteBytes(badRfw, damaged);
        // Just the header and CRLF: a records file holding no records, read with status 0.
        std::ofstream(records, std::ios::binary) << app::kRecordHeader << "\r\n";
        // Copies of the program in folders of their own: one with a valid
        // firmware file beside it, one without (the upgrade's two cases).
        for (const auto& [folder, give] : {std::pair{"with-firmware", true}, std::pair{"no-firmware", false}}) {
            // Each folder gets its own copy of the program; the firmware file RombexZOZ.RFW goes
            // only beside the first, so the upgrade with no units exits 3 there, and exits 2
            // beside the copy that has none.
            fs::create_directory(dir.path() / folder);
            fs::copy_file(cli_test::CliBeside(), dir.path() / folder / "rombexzoz-cli");
            if (give) WriteBytes(dir.path() / folder / "RombexZOZ.RFW", firmware);
        }
    }
    std::string withFirmware = Path("with-firmware/rombexzoz-cli"), noFirmware = Path("no-firmware/rombexzoz-cli");
    // The project, saved by the command line itself; then a copy with one
    // byte of its image changed.
    void MakeProjects() {
        // The project is saved by the command line so that `project info` reads a file it wrote; a
        // fatal failure here returns from this function only.
        const auto saved = RunCli({"project", "save", pbk, "--chip", kChip, "--image", hex});
        ASSERT_EQ(saved.status, 0) << saved.err;
        auto bytes = ReadBytes(pbk);
        // at() throws instead of writing past the end if the saved file is shorter than 4001
        // bytes.
        bytes.at(4000) ^= 0x01;
        WriteBytes(corruptPbk, bytes);
    }
};

// Starts a simulator of units in a folder of its own; Pattern makes the glob that --ports takes to
// find its ports.
struct Units {
    testing_support::TempDir dir;
    // Built after dir, by declaration order, so Options can read the folder's path.
    sim::Simulator units{Options(dir)};
    Units() { units.Start(); }
    // "*" matches every simulated port; "[01]" keeps only the ports whose name ends in 0 or 1
    // after the prefix, two of them.
    std::string Pattern(const std::string& which = "*") const {
        return units.Dir().string() + "/" + sim::kPortPrefix + which;
    }
    static sim::SimulatorOptions Options(const testing_support::TempDir& dir) {
        sim::SimulatorOptions o;
        o.dir = dir.path() / "units";
        return o;
    }
};

TEST(CliExitStatus, EveryCommandInEveryCaseOfTheTable) {
    Files f;
    f.MakeProjects();
    Units u;
    // A glob under a folder expected not to exist matches no port, which gives status 3.
    const std::string units = u.Pattern(), nowhere = "/nonexistent/tty*";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string executable = {};  // empty: the program beside the tests
    };
    // Each row runs with --json added at the end.
    const Case cases[] = {
        // 0: everything asked for succeeded.
        {{"chips"}, 0},
        {{"chip", kChip}, 0},
        {{"firmware", "info", f.rfw}, 0},
        {{"image", "info", f.hex, "--chip", kChip}, 0},
        {{"image", "convert", f.hex, f.Path("out.s19"), "--chip", kChip}, 0},
        {{"project", "save", f.Path("again.PBK"), "--chip", kChip, "--image", f.hex}, 0},
        {{"project", "info", f.pbk}, 0},
        {{"records", "--file", f.records}, 0},
        {{"settings"}, 0},
        {{"run", "blank", "--chip", kChip, "--ports", units}, 0},
        {{"run", "reset", "--chip", kChip, "--ports", units}, 0},
        {{"run", "blank", "--chip", kChip, "--ports", units, "--expect-units", "4"}, 0},
        // 2: the inputs are wrong, or an output cannot be written.
        {{"frobnicate"}, 2},
        {{"chips", "extra"}, 2},
        {{"chip", ""}, 2},
        {{"firmware", "info", f.badRfw}, 2},
        {{"firmware", "info", f.missing}, 2},
        {{"image", "info", f.badHex, "--chip", kChip}, 2},
        {{"image", "info", f.missing + ".hex", "--chip", kChip}, 2},
        {{"image", "convert", f.hex, f.unwritable + ".bin", "--chip", kChip}, 2},
        {{"project", "info", f.corruptPbk}, 2},
        {{"project", "info", f.missing + ".PBK"}, 2},
        {{"project", "save", f.Path("x.PBK"), "--chip", "HC32X999", "--image", f.hex}, 2},
        {{"project", "save", f.unwritable + ".PBK", "--chip", kChip, "--image", f.hex}, 2},
        {{"records", "--file", f.missing}, 2},
        {{"run", "blank", "--chip", "HC32X999", "--ports", units}, 2},
        {{"run", "auto", "--chip", kChip, "--image", f.badHex, "--ports", units}, 2},
        {{"run", "auto", "--project", f.corruptPbk, "--ports", units}, 2},
        {{"run", "read-memory", f.unwritable + ".bin", "--chip", kChip, "--ports", units}, 2},
        {{"run", "blank", "--chip", kChip, "--ports", units, "--expect-units", "5"}, 2},
        {{"monitor", "--ports", units, "--project", f.corruptPbk}, 2},
        {{"run", "upgrade", "--ports", units}, 2, f.noFirmware},
        // 3: no unit online and idle, or fewer than --expect-units.
        {{"run", "blank", "--chip", kChip, "--ports", nowhere}, 3},
        {{"run", "reset", "--chip", kChip, "--ports", nowhere}, 3},
        {{"run", "upgrade", "--ports", nowhere}, 3, f.withFirmware},
        {{"run", "blank", "--chip", kChip, "--ports", u.Pattern("[01]"), "--expect-units", "3"}, 3},
        {{"monitor", "--ports", nowhere}, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // --json goes last in every row, so each row also checks that it is taken after the
        // command's own arguments.
        args.push_back("--json");
        std::string line;
        // The joined command line goes into the trace, so a failing check names its row.
        for (const auto& word : args) line += word + " ";
        SCOPED_TRACE(line);
        const auto run = RunCli(args, c.executable);
        EXPECT_EQ(run.status, c.status) << run.err << run.out;
        const auto lines = run.OutLines();
        ASSERT_FALSE(lines.empty()) << run.err;
        // The result line must end with this text, e.g. "exitStatus":2} for a row of status 2.
        const std::string exit = "\"exitStatus\":" + std::to_string(c.status) + "}";
        // rfind from position 0 returns 0 only when the line starts with the text.
        EXPECT_EQ(lines.back().rfind(R"({"event":"result")", 0), 0u) << lines.back();
        // The last occurrence of exit must end exactly at the end of the line; an absent one gives
        // npos and the difference fails.
        EXPECT_EQ(lines.back().size() - lines.back().rfind(exit), exit.size()) << lines.back();
        EXPECT_EQ(Matching(run, R"({"event":"result")").size(), 1u) << run.out;
        const auto errors = Matching(run, R"({"event":"error")");
        // The table's statuses are 0, 2 and 3, so this branch covers 2 and 3: exactly one error
        // event, coded with the status, plus the plain message on standard error.
        if (c.status >= 2) {
            ASSERT_EQ(errors.size(), 1u) << run.out;
            EXPECT_EQ(errors[0].rfind(R"({"event":"error","code":)" + std::to_string(c.status) + R"(,"message":")", 0),
                      0u)
                << errors[0];
            EXPECT_FALSE(run.err.empty()) << "the plain message stays on standard error";
            // No end event means that no channel ran.
            EXPECT_TRUE(Matching(run, R"({"event":"end")").empty()) << "nothing was sent: " << run.out;
        } else {
            EXPECT_TRUE(errors.empty()) << run.out;
        }
    }
}

TEST(CliExitStatus, AFailedChipExitsOneAndTellsItsReasonInTheEndEvent) {
    Units u;
    // Remove returns an empty string when it succeeds; the unit removed is the one that shows as
    // channel 3.
    ASSERT_EQ(u.units.Remove(2), "");
    const auto run = RunCli({"run", "blank", "--chip", kChip, "--ports", u.Pattern(), "--json"});
    // The channel without a unit is still started and then fails, so the result counts 4 started,
    // 3 ok and 1 failed, and the run exits 1.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(
        Matching(run, R"({"event":"end","channel":3,"ok":false,"code":11,"message":"芯片3 ：芯片没有响应！"})").size(),
        1u)
        << run.out;
    EXPECT_EQ(run.OutLines().back(),
              R"({"event":"result","started":4,"ok":3,"failed":1,"onlineCounter":0,"exitStatus":1})");
}

TEST(CliExitStatus, ResetEndsEveryChannelItRestarted) {
    Units u;
    // Without --json the checks below would find no event lines.
    const auto run = RunCli({"run", "reset", "--chip", kChip, "--ports", u.Pattern(), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto ends = Matching(run, R"({"event":"end")");
    // Four end events, one for each simulated unit, each ok with code 0 and an empty message.
    ASSERT_EQ(ends.size(), 4u) << run.out;
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(
            Matching(run, R"({"event":"end","channel":)" + std::to_string(n) + R"(,"ok":true,"code":0,"message":"")")
                .size(),
            1u);
}

TEST(CliExitStatus, FewerUnitsThanExpectedNamesThePortsAndSendsNothing) {
    Units u;
    // Only two ports match "[01]" while 3 are required, so the run exits 3 before anything starts.
    const auto run = RunCli({"run", "blank", "--chip", kChip, "--ports", u.Pattern("[01]"), "--expect-units", "3"});
    EXPECT_EQ(run.status, 3);
    // The message gives the count found and each matched port with its state.
    EXPECT_NE(run.err.find("expected 3 units online and idle, found 2: " + u.Pattern("0") + " (online), " +
                           u.Pattern("1") + " (online)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("started"), std::string::npos) << run.out;
}

// A port whose unit never answers the identification: a pseudo-terminal
// nobody serves.
TEST(CliExitStatus, AUnitThatNeverAnswersIsNamed) {
    testing_support::TempDir dir;
    // posix_openpt, grantpt and unlockpt make the slave side openable, so the port opens but
    // nothing ever answers on it.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const fs::path link = dir.path() / "ttySILENT0";
    // The link's name matches the ttySILENT* glob, which the real slave path would not.
    fs::create_symlink(ptsname(master), link);
    const auto run = RunCli({"run", "blank", "--chip", kChip, "--ports", (dir.path() / "ttySILENT*").string()});
    // The master stays open until the run ends, so the slave stays present the whole time.
    close(master);
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find(link.string() + ": the unit did not answer the identification"), std::string::npos)
        << run.err;
}

// The table of --help is the README's.
TEST(CliExitStatus, HelpAndReadmeListTheSameStatuses) {
    const auto help = RunCli({"--help"});
    // The listed rows are those for 0, 1, 3 and signals, found as plain text in the help output.
    ASSERT_EQ(help.status, 0);
    for (const char* row :
         {"  0        everything asked for succeeded\n",
          "  1        a chip or channel failed, timed out or was aborted\n",
          "  3        no unit online and idle, or fewer than --expect-units\n", "  128 + N  ended by signal N"})
        EXPECT_NE(help.out.find(row), std::string::npos) << row;
    const fs::path tree = testing_support::SourceTree();
    // Built outside the source tree, there is no README to compare against, so the test is
    // skipped.
    if (tree.empty()) GTEST_SKIP() << "no source tree beside the build";
    std::ifstream in(tree / "README.md", std::ios::binary);
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* row :
         {"| 0 | everything asked for succeeded |", "| 1 | a chip or channel failed, timed out or was aborted |",
          "| 3 | no unit online and idle, or fewer than `--expect-units` |", "| 128 + N | ended by signal N"})
        EXPECT_NE(readme.find(row), std::string::npos) << row;
}

}  // namespace
