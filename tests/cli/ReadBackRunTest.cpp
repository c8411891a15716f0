// `run read-id`, `run read-memory`, `run read-address` and `run upgrade`:
// the executable on the demo units, its output and exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "RunCli.h"
#include "firmware/FirmwareWriter.h"
#include "image/IntelHex.h"
#include "sim/SampleFirmware.h"
#include "support/TempDir.h"

namespace {

using cli_test::RunCli;

std::vector<std::string> Matching(const cli_test::CliRun& run, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& line : run.OutLines())
        if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
}

TEST(CliReadBack, ReadIdGivesOneUidEventPerChannel) {
    const auto run = RunCli({"run", "read-id", "--chip", "HC32F002C4PZ", "--demo", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto uids = Matching(run, R"("event":"uid")");
    ASSERT_EQ(uids.size(), 4u) << run.out;
    const std::regex shape(R"(\{"event":"uid","channel":[1-4],"uid":"4[0-3] ([0-9A-F]{2} ){10}[0-9A-F]{2}"\})");
    for (const std::string& line : uids) EXPECT_TRUE(std::regex_match(line, shape)) << line;
}

TEST(CliReadBack, ReadAddressPrintsTheDumpOfChannelOne) {
    const auto run = RunCli({"run", "read-address", "0x1234", "5000", "--demo"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto lines = Matching(run, "0x0000");
    ASSERT_EQ(lines.size(), 257u);  // 4096 / 16 + 1
    EXPECT_EQ(lines.front().substr(0, 13), "0x00001230 : ");
    EXPECT_EQ(lines.back().substr(0, 13), "0x00002230 : ");

    const auto bad = RunCli({"run", "read-address", "0x12G4", "32", "--demo"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(Matching(bad, "0x0000").empty());
}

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

    const auto unknown = RunCli({"run", "read-memory", (dir.path() / "chip.txt").string(), "--chip", "HC32F002C4PZ"});
    EXPECT_EQ(unknown.status, 2);
    const auto noChip = RunCli({"run", "read-memory", out, "--demo"});
    EXPECT_EQ(noChip.status, 2);
}

TEST(CliReadBack, NoUnitOnChannelOne) {
    testing_support::TempDir dir;
    const std::string nothing = (dir.path() / "none*").string();
    EXPECT_EQ(RunCli({"run", "read-address", "0", "16", "--ports", nothing}).status, 3);
    EXPECT_EQ(
        RunCli({"run", "read-memory", (dir.path() / "a.bin").string(), "--chip", "HC32F002C4PZ", "--ports", nothing})
            .status,
        3);
}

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
TEST(CliUpgrade, UnitsOlderThanTheFileAreUpgradedBeforeTheCommand) {
    testing_support::TempDir folder;
    const std::filesystem::path exe = folder.path() / "rombexzoz-cli";
    std::filesystem::copy_file(cli_test::CliBeside(), exe);
    ASSERT_EQ(firmware::SaveFirmwareFile((folder.path() / "RombexZOZ.RFW").string(),
                                         firmware::BuildFirmwareFile(sim::MakeSampleFirmware("V2.15", 0x4800))),
              "");
    const auto run = RunCli({"run", "read-id", "--chip", "HC32F002C4PZ", "--demo"}, exe.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Matching(run, "Upgrade Completed!").size(), 4u) << run.out;
    EXPECT_EQ(Matching(run, "UID=").size(), 4u);
}

}  // namespace
