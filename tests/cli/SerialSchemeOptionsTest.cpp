// The serial scheme on the command line: numbers that do not fit their
// field and schemes whose channels would meet exit 2 before anything is
// written or sent; one --serial-start is one counter, four are four
// streams, and the saved job carries its scheme.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RunCli.h"
#include "support/TempDir.h"

namespace {

using cli_test::RunCli;

// One 16-byte data record at address 0 and the end-of-file record.
constexpr char kHex[] = ":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n";
constexpr const char* kChip = "HC32L136K8TA";

std::string JsonValue(const std::string& line, const std::string& key) {
    const std::string quoted = "\"" + key + "\":";
    const size_t at = line.find(quoted);
    if (at == std::string::npos) return "<none>";
    const size_t from = at + quoted.size();
    const size_t end = line[from] == '[' ? line.find(']', from) + 1 : line.find_first_of(",}", from);
    return line.substr(from, end - from);
}

// For each case the command must exit 2, print the message, and create no project file.
TEST(CliSerialScheme, SchemesThatCannotBeWrittenExitTwo) {
    testing_support::TempDir dir;
    const std::string hex = (dir.path() / "app.hex").string();
    std::ofstream(hex) << kHex;
    const std::string out = (dir.path() / "x.PBK").string();
    const struct {
        std::vector<std::string> options;
        const char* error;
    } cases[] = {
        {{"--serial-start", "0x1000", "--serial-address", "0x1FF0", "--serial-step", "65536"},
         "--serial-step 65536 is out of range (1..65535)"},
        {{"--serial-start", "0x1000", "--serial-address", "0x1FF0", "--serial-step", "70000"},
         "--serial-step 70000 is out of range (1..65535)"},
        {{"--serial-start", "0x1000", "--serial-address", "0x1FF0", "--serial-step", "0"},
         "serial step 0 is out of range"},
        {{"--serial-start", "1,1,1,1", "--serial-address", "0x1FF0"}, "channels 1 and 2 have the same serial start"},
        {{"--serial-start", "0x100000000", "--serial-address", "0x1FF0"}, "--serial-start"},
        {{"--serial-start", "0x1000", "--serial-address", "0x1FF0", "--serial-last", "0xFFF"}, "before the start"},
        {{"--serial-start", "1", "--serial-list", "keys.txt", "--serial-address", "0x1FF0"},
         "--serial-list replaces --serial-start"},
        {{"--serial-last", "9"}, "--serial-last needs --serial-start"},
        {{"--serial-start", "1", "--serial-address", "0x1FF0", "--serial-secret"},
         "--serial-secret needs --serial-list"},
        {{"--serial-list", "keys.txt"}, "--serial-list and --serial-address go together"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"project", "save", out, "--chip", kChip, "--image", hex};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = RunCli(args);
        EXPECT_EQ(run.status, 2) << c.error << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // Checking that the file is absent shows the refusal came before anything was written.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.error;
    }
    // Beside --job and --project the scheme options are refused: the job carries its own.
    const auto job = RunCli({"run", "auto", "--job", "LINE", "--serial-series", "X", "--ports", "/nonexistent/tty*"});
    EXPECT_EQ(job.status, 2);
    EXPECT_NE(job.err.find("no --serial-series"), std::string::npos) << job.err;
}

TEST(CliSerialScheme, OneStartIsOneCounterAndTheJobCarriesItsScheme) {
    testing_support::TempDir dir;
    const std::string hex = (dir.path() / "app.hex").string();
    std::ofstream(hex) << kHex;
    const std::string one = (dir.path() / "one.PBK").string();
    // Saving a job with a scheme also writes a .PBS file beside the .PBK, which the next check
    // expects.
    ASSERT_EQ(RunCli({"project", "save", one, "--chip", kChip, "--image", hex, "--serial-start", "0x1000",
                      "--serial-address", "0x1FF0", "--serial-step", "2", "--serial-series", "LINE-A", "--serial-last",
                      "0x1FFF", "--serial-plant"})
                  .status,
              0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "one.PBS"));
    const auto info = RunCli({"project", "info", one, "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    // The last output line of info --json holds the job's fields.
    const std::string line = info.OutLines().back();
    EXPECT_EQ(JsonValue(line, "pcSerialNumbers"), "true");
    // JSON gives the start in decimal, so 0x1000 is 4096. serialLast stays a quoted hex string,
    // padded to eight digits.
    EXPECT_EQ(JsonValue(line, "schemeStarts"), "[4096]");
    EXPECT_EQ(JsonValue(line, "schemeStep"), "2");
    EXPECT_EQ(JsonValue(line, "serialSeries"), "\"LINE-A\"");
    EXPECT_EQ(JsonValue(line, "serialLast"), "\"0x00001FFF\"");
    EXPECT_EQ(JsonValue(line, "serialPlant"), "true");
    const auto human = RunCli({"project", "info", one});
    // The same scheme in the human-readable form: one start makes one counter.
    EXPECT_NE(human.out.find("Serial scheme:   on, series LINE-A, one counter from 0x00001000, step 2, last "
                             "0x00001FFF, at 0x00001FF0, little-endian, plant series"),
              std::string::npos)
        << human.out;

    const std::string four = (dir.path() / "four.PBK").string();
    // Four comma-separated starts make four streams: 0x100 to 0x400 are 256, 512, 768 and 1024.
    ASSERT_EQ(RunCli({"project", "save", four, "--chip", kChip, "--image", hex, "--serial-start",
                      "0x100,0x200,0x300,0x400", "--serial-address", "0x1FF0"})
                  .status,
              0);
    const auto fourInfo = RunCli({"project", "info", four, "--json"});
    EXPECT_EQ(JsonValue(fourInfo.OutLines().back(), "schemeStarts"), "[256,512,768,1024]") << fourInfo.out;

    // Without its scheme file the job loads with the PC's serial numbers off, and says so.
    std::filesystem::remove(dir.path() / "four.PBS");
    const auto bare = RunCli({"project", "info", four});
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_NE(bare.out.find("no serial scheme beside four.PBK: PC serial numbers off"), std::string::npos) << bare.out;
    EXPECT_NE(bare.out.find("Serial scheme:   none (PC serial numbers off)"), std::string::npos) << bare.out;
    // A scheme file of another job is refused.
    std::filesystem::copy_file(dir.path() / "one.PBS", dir.path() / "four.PBS");
    const auto other = RunCli({"project", "info", four});
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("SHA-256 differs"), std::string::npos) << other.err;
}

}  // namespace
