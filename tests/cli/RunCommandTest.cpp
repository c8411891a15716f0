// `run OPERATION` end to end: the executable against simulated units over
// pseudo-terminals, its JSON events and its exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "RunCli.h"
#include "image/IntelHex.h"
#include "sim/Simulator.h"
#include "support/TempDir.h"

namespace {

using cli_test::RunCli;

// The chip given to every run in this file.
constexpr const char* kChip = "HC32F030K8TA";

// Writes 9000 bytes at addresses 0..8999, with byte i = (i * seed) >> 3 truncated to 8 bits.
// Different seeds give different images: byte 8 is 5 for seed 5 and 7 for seed 7. This is why
// verifying b.hex after programming a.hex fails.
std::string WriteHex(const testing_support::TempDir& dir, const std::string& name, uint32_t seed) {
    std::vector<uint8_t> data(9000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * seed) >> 3);
    const std::string path = (dir.path() / name).string();
    std::ofstream(path) << image::WriteIntelHex(data, 0, 0, data.size() - 1);
    return path;
}

std::vector<std::string> Matching(const cli_test::CliRun& run, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& line : run.OutLines())
        if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
}

// dir is declared before units, so the folder exists when Options builds the simulator options.
// The constructor starts the simulator, and Pattern globs its port files.
struct Units {
    testing_support::TempDir dir;
    sim::Simulator units{Options(dir)};
    Units() { units.Start(); }
    std::string Pattern() const { return units.Dir().string() + "/" + sim::kPortPrefix + "*"; }
    static sim::SimulatorOptions Options(const testing_support::TempDir& dir) {
        sim::SimulatorOptions o;
        o.dir = dir.path() / "units";
        return o;
    }
};

TEST(CliRun, AutoOnTheDemoUnitsEndsWellOnFourChannels) {
    testing_support::TempDir dir;
    const auto run = RunCli({"run", "auto", "--chip", kChip, "--image", WriteHex(dir, "a.hex", 5), "--demo", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    auto ends = Matching(run, R"("event":"end")");
    ASSERT_EQ(ends.size(), 4u) << run.out;
    // Sorting the lines puts them in channel order, because they differ first at the channel
    // digit.
    std::sort(ends.begin(), ends.end());  // in the order the channels ended
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(ends[n - 1], R"({"event":"end","channel":)" + std::to_string(n) +
                                   R"(,"ok":true,"code":0,"message":"芯片)" + std::to_string(n) + " ：操作成功！\"}");
    EXPECT_EQ(run.OutLines().back(),
              R"({"event":"result","started":4,"ok":4,"failed":0,"onlineCounter":4,"exitStatus":0})");
    // Progress is reported per channel as a position out of a maximum of 500.
    EXPECT_FALSE(Matching(run, R"({"event":"progress","channel":3,"position":1,"maximum":500})").empty());
    EXPECT_EQ(Matching(run, "Flash数据校验成功!").size(), 4u);
}

TEST(CliRun, AFailingChannelFailsTheRun) {
    Units u;
    // Units are numbered from 0, so removing unit 2 leaves channel 3 without a response. It ends
    // with code 11, and --rop adds a protect step on the other three channels.
    ASSERT_EQ(u.units.Remove(2), "");
    testing_support::TempDir dir;
    const auto run = RunCli({"run", "auto", "--chip", kChip, "--image", WriteHex(dir, "a.hex", 5), "--ports",
                             u.Pattern(), "--json", "--rop"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(
        Matching(run, R"({"event":"end","channel":3,"ok":false,"code":11,"message":"芯片3 ：芯片没有响应！"})").size(),
        1u)
        << run.out;
    EXPECT_EQ(Matching(run, R"("ok":true)").size(), 3u);
    EXPECT_EQ(Matching(run, "芯片3 ：芯片没有响应！").size(), 2u);  // the log line and the end event
    EXPECT_EQ(Matching(run, "设置保护操作成功!").size(), 3u);
    EXPECT_EQ(run.OutLines().back(),
              R"({"event":"result","started":4,"ok":3,"failed":1,"onlineCounter":3,"exitStatus":1})");
}

// The units are programmed with a.hex, then verified against b.hex from another seed. Every
// channel fails with code 49, the run exits 1, and stderr shows the answer (Abort).
TEST(CliRun, VerifyMismatchAnswersAbortAndLogsTheBox) {
    Units u;
    testing_support::TempDir dir;
    const auto program =
        RunCli({"run", "program", "--chip", kChip, "--image", WriteHex(dir, "a.hex", 5), "--ports", u.Pattern()});
    ASSERT_EQ(program.status, 0) << program.err << program.out;
    const auto verify = RunCli(
        {"run", "verify", "--chip", kChip, "--image", WriteHex(dir, "b.hex", 7), "--ports", u.Pattern(), "--json"});
    EXPECT_EQ(verify.status, 1);
    EXPECT_EQ(Matching(verify, "Chip 1 ：Buffer Address 0x").size(), 1u) << verify.out;
    EXPECT_EQ(Matching(verify, "数据校验错误！").size(), 8u);  // the log lines and the end events
    EXPECT_EQ(Matching(verify, R"("code":49,"message":)").size(), 4u);
    EXPECT_NE(verify.err.find("(Abort)"), std::string::npos);
}

// Every socket's chip gets its own number: read back from each unit, in
// the events and in the day's records.
TEST(CliRun, EachChipGetsItsChannelsSerialNumber) {
    // The copy gives the run its own Log folder for the records. --serial-start gives one start
    // per channel, so channel n writes 0x100 * n at 0xFF00. For example, 0x200 is stored least
    // significant byte first as 00 02 00 00.
    Units u;
    testing_support::TempDir dir;
    const std::filesystem::path exe = dir.path() / "rombexzoz-cli";
    std::filesystem::copy_file(cli_test::CliBeside(), exe);
    const std::string hex = WriteHex(dir, "a.hex", 5);
    const auto run =
        RunCli({"run", "auto", "--chip", kChip, "--image", hex, "--serial-start", "0x100,0x200,0x300,0x400",
                "--serial-address", "0xFF00", "--serial-step", "1", "--ports", u.Pattern(), "--json"},
               exe.string());
    ASSERT_EQ(run.status, 0) << run.err;
    for (int unit = 0; unit < 4; ++unit) {
        SCOPED_TRACE(unit);
        std::vector<uint8_t> flash;
        u.units.Inspect(unit, [&](const sim::Unit& chip) { flash = chip.Chip()->Flash(); });
        // 0xFF04 bytes are needed to read the four serial bytes at 0xFF00.
        ASSERT_GE(flash.size(), 0xFF04u);
        EXPECT_EQ(std::vector<uint8_t>(flash.begin() + 0xFF00, flash.begin() + 0xFF04),
                  (std::vector<uint8_t>{0x00, static_cast<uint8_t>(unit + 1), 0x00, 0x00}))
            << "least significant first without --big-endian";
        const std::string n = std::to_string(unit + 1);
        EXPECT_EQ(Matching(run, R"({"event":"end","channel":)" + n + R"(,"ok":true,"code":0,"message":"芯片)" + n +
                                    R"( ：操作成功！","serial":"0x00000)" + n + R"(00","series":"a.hex"})")
                      .size(),
                  1u)
            << run.out;
    }
    // assign replaces the text, so only the last records- file the iterator yields is searched.
    std::string records;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "Log"))
        if (entry.path().filename().string().rfind("records-", 0) == 0) {
            std::ifstream in(entry.path());
            records.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    for (const char* serial : {",0x00000100,OK,", ",0x00000200,OK,", ",0x00000300,OK,", ",0x00000400,OK,"})
        EXPECT_NE(records.find(serial), std::string::npos) << serial << "\n" << records;

    // Three starts for four channels is a usage error. A serial address at 0x10000 lies outside
    // the chip's Flash, and its error says so.
    const auto bad = RunCli({"run", "auto", "--chip", kChip, "--image", hex, "--serial-start", "1,2,3",
                             "--serial-address", "0xFF00", "--ports", u.Pattern()});
    EXPECT_EQ(bad.status, 2) << bad.err;
    const auto outside = RunCli({"run", "auto", "--chip", kChip, "--image", hex, "--serial-start", "1",
                                 "--serial-address", "0x10000", "--ports", u.Pattern()});
    EXPECT_EQ(outside.status, 2);
    EXPECT_NE(outside.err.find("outside the chip's Flash"), std::string::npos) << outside.err;
}

// The 3000-byte binary is placed at 0x1000. Unit 1 (channel 2) must hold it exactly, and the byte
// just below 0x1000 must still read 0xFF.
TEST(CliRun, BinaryFileAtTheGivenAddress) {
    Units u;
    testing_support::TempDir dir;
    const std::string bin = (dir.path() / "a.bin").string();
    std::vector<uint8_t> data(3000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
    std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    const auto run =
        RunCli({"run", "program", "--chip", kChip, "--image", bin, "--bin-offset", "0x1000", "--ports", u.Pattern()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<uint8_t> flash;
    u.units.Inspect(1, [&](const sim::Unit& unit) { flash = unit.Chip()->Flash(); });
    ASSERT_GE(flash.size(), 0x1000 + data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin() + 0x1000));
    EXPECT_EQ(flash[0xFFF], 0xFF);
}

TEST(CliRun, NoUnitAndUsageErrors) {
    testing_support::TempDir dir;
    const std::string none = (dir.path() / "none*").string();
    // A pattern matching no file means no unit answers. blank and reset both end with status 3.
    const auto noUnit = RunCli({"run", "blank", "--chip", kChip, "--ports", none});
    EXPECT_EQ(noUnit.status, 3);
    EXPECT_NE(noUnit.err.find("请连接好设备！"), std::string::npos) << noUnit.err;
    EXPECT_EQ(RunCli({"run", "reset", "--chip", kChip, "--ports", none}).status, 3);

    const std::string hex = WriteHex(dir, "a.hex", 5);
    // Each entry is a usage error with status 2: no operation, an unknown operation, no chip, an
    // unknown chip, auto without an image, a .txt image, --demo together with --ports, and
    // --serial-start without --serial-address.
    const std::vector<std::vector<std::string>> usage = {
        {"run"},
        {"run", "dance", "--chip", kChip, "--ports", none},
        {"run", "blank", "--ports", none},
        {"run", "blank", "--chip", "HC32X999", "--ports", none},
        {"run", "auto", "--chip", kChip, "--ports", none},
        {"run", "auto", "--chip", kChip, "--image", (dir.path() / "a.txt").string(), "--ports", none},
        {"run", "blank", "--chip", kChip, "--demo", "--ports", none},
        {"run", "auto", "--chip", kChip, "--image", hex, "--serial-start", "5", "--ports", none},
    };
    for (const auto& args : usage) EXPECT_EQ(RunCli(args).status, 2) << args.back() << " " << args.size();

    const std::string damaged = (dir.path() / "bad.hex").string();
    std::ofstream(damaged) << ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\n";
    const auto bad = RunCli({"run", "auto", "--chip", kChip, "--image", damaged, "--ports", none});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("bad.hex:1:"), std::string::npos) << bad.err;

    // A file the chip gets nothing from is refused the same way: nothing is sent.
    const std::string empty = (dir.path() / "empty.hex").string();
    // The file holds only an Intel HEX end-of-file record, so it carries no data bytes.
    std::ofstream(empty) << ":00000001FF\n";
    const auto noData = RunCli({"run", "auto", "--chip", kChip, "--image", empty, "--ports", none});
    EXPECT_EQ(noData.status, 2);
    EXPECT_NE(noData.err.find("rombexzoz-cli: " + empty + ": the file holds no data"), std::string::npos) << noData.err;
}

}  // namespace
