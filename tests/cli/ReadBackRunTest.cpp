// `run read-id`, `run read-memory`, `run read-address` and `run upgrade`:
// the executable on the demo units, its output and exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "RunCli.h"
#include "firmware/FirmwareWriter.h"
#include "image/IntelHex.h"
#include "sim/SampleFirmware.h"
#include "sim/Simulator.h"
#include "support/TempDir.h"

namespace {

using cli_test::RunCli;

// Keeps, in output order, every stdout line that contains part anywhere. Each test then counts or
// inspects these lines instead of the whole output.
std::vector<std::string> Matching(const cli_test::CliRun& run, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& line : run.OutLines())
        if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
}

// With --json, each of the four demo channels prints one uid event. The regex fixes the channel to
// 1..4 and the uid to twelve upper-case hex bytes separated by single spaces, the first of them 40
// to 43.
TEST(CliReadBack, ReadIdGivesOneUidEventPerChannel) {
    const auto run = RunCli({"run", "read-id", "--chip", "HC32F002C4PZ", "--demo", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto uids = Matching(run, R"("event":"uid")");
    ASSERT_EQ(uids.size(), 4u) << run.out;
    const std::regex shape(R"(\{"event":"uid","channel":[1-4],"uid":"4[0-3] ([0-9A-F]{2} ){10}[0-9A-F]{2}"\})");
    for (const std::string& line : uids) EXPECT_TRUE(std::regex_match(line, shape)) << line;
}

// Exactly the bytes asked for, 16 to a line; a length outside 16..4096 or an
// address that is no number is refused before anything is sent.
TEST(CliReadBack, ReadAddressPrintsExactlyTheBytesAskedFor) {
    // Each case gives the arguments, the expected exit status, how many " : " lines appear, the
    // 13-character prefixes of the first and last line, and the byte count of the last line. The
    // read starts at the address rounded down to 16: 0x1234 with 4096 gives 256 lines, from 0x1230
    // to 0x1230 + 255 * 16 = 0x2220.
    const struct {
        const char* address;
        const char* length;
        int status;
        size_t lines;
        const char* first;
        const char* last;
        size_t lastBytes;
    } cases[] = {
        {"0x1234", "4096", 0, 256, "0x00001230 : ", "0x00002220 : ", 16},
        {"0x1000", "20", 0, 2, "0x00001000 : ", "0x00001010 : ", 4},
        {"0x1000", "16", 0, 1, "0x00001000 : ", "0x00001000 : ", 16},
        {"0x1234", "5000", 2, 0, "", "", 0},
        {"0x1000", "15", 2, 0, "", "", 0},
        {"0x1000", "0", 2, 0, "", "", 0},
        {"0x12G4", "32", 2, 0, "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.length);
        const auto run = RunCli({"run", "read-address", c.address, c.length, "--demo"});
        EXPECT_EQ(run.status, c.status) << run.err;
        const auto lines = Matching(run, " : ");
        ASSERT_EQ(lines.size(), c.lines) << run.out;
        // Refused cases print no dump lines, so for them only the count of zero is checked.
        if (c.lines == 0) continue;
        EXPECT_EQ(lines.front().substr(0, 13), c.first);
        EXPECT_EQ(lines.back().substr(0, 13), c.last);
        // Each byte takes three characters after the 13-character prefix. For 0x1000 with length
        // 20, the second line holds 4 bytes: 13 + 12 = 25 characters.
        EXPECT_EQ(lines.back().size(), 13 + 3 * c.lastBytes) << lines.back();
    }
}

// read-memory writes an Intel HEX file. Loaded into an 18 KiB buffer, it must cover every address
// from 0 to 18 * 1024 - 1 = 18431.
TEST(CliReadBack, ReadMemorySavesTheChipsFlash) {
    testing_support::TempDir dir;
    const std::string out = (dir.path() / "chip.hex").string();
    const auto run = RunCli({"run", "read-memory", out, "--chip", "HC32F002C4PZ", "--demo"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<uint8_t> flash(18 * 1024, 0x00);
    const image::LoadOutcome loaded = image::LoadIntelHexFile(out, {flash, 0});
    ASSERT_TRUE(loaded.Ok());
    EXPECT_EQ(loaded.Result.First, 0u);
    EXPECT_EQ(loaded.Result.Last, 18u * 1024 - 1);

    // A .txt output is refused with usage status 2, even though no unit source is given. Leaving
    // out --chip is refused the same way.
    const auto unknown = RunCli({"run", "read-memory", (dir.path() / "chip.txt").string(), "--chip", "HC32F002C4PZ"});
    EXPECT_EQ(unknown.status, 2);
    const auto noChip = RunCli({"run", "read-memory", out, "--demo"});
    EXPECT_EQ(noChip.status, 2);
}

// The pattern matches nothing in the empty temporary folder, so channel one has no unit. Both read
// commands end with status 3.
TEST(CliReadBack, NoUnitOnChannelOne) {
    testing_support::TempDir dir;
    const std::string nothing = (dir.path() / "none*").string();
    EXPECT_EQ(RunCli({"run", "read-address", "0", "16", "--ports", nothing}).status, 3);
    EXPECT_EQ(
        RunCli({"run", "read-memory", (dir.path() / "a.bin").string(), "--chip", "HC32F002C4PZ", "--ports", nothing})
            .status,
        3);
}

// All four demo units end ok and report completion. The final result line counts four started and
// four ok, with onlineCounter 0.
TEST(CliUpgrade, EveryDemoUnitUpgradedAndRestarted) {
    const auto run = RunCli({"run", "upgrade", "--demo", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Matching(run, R"("ok":true,"code":0,"message":)").size(), 4u) << run.out;
    EXPECT_EQ(Matching(run, "Upgrade Completed!").size(), 4u);
    EXPECT_EQ(run.OutLines().back(),
              R"({"event":"result","started":4,"ok":4,"failed":0,"onlineCounter":0,"exitStatus":0})");
}

// A firmware file newer than the units beside the program: start-up
// upgrades them by themselves, and the command runs once they are back.
// (The demo's units look only at their own firmware file: these are the
// simulator's, behind ports.)
TEST(CliUpgrade, UnitsOlderThanTheFileAreUpgradedBeforeTheCommand) {
    testing_support::TempDir folder;
    sim::SimulatorOptions options;
    options.dir = folder.path() / "units";
    sim::Simulator units(options);
    units.Start();
    // The copy's folder becomes the program folder. The firmware file saved beside it is then the
    // one start-up compares with the units.
    const std::filesystem::path exe = folder.path() / "rombexzoz-cli";
    std::filesystem::copy_file(cli_test::CliBeside(), exe);
    // SaveFirmwareFile reports success with an empty string. The sample firmware is built as V2.15
    // with size 0x4800.
    ASSERT_EQ(firmware::SaveFirmwareFile((folder.path() / "RombexZOZ.RFW").string(),
                                         firmware::BuildFirmwareFile(sim::MakeSampleFirmware("V2.15", 0x4800))),
              "");
    // The pattern is the simulator's port prefix with a glob. The text output must show four
    // upgrades before the four UID= lines of the command itself.
    const auto run = RunCli(
        {"run", "read-id", "--chip", "HC32F002C4PZ", "--ports", units.Dir().string() + "/" + sim::kPortPrefix + "*"},
        exe.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Matching(run, "Upgrade Completed!").size(), 4u) << run.out;
    EXPECT_EQ(Matching(run, "UID=").size(), 4u);
}

}  // namespace
