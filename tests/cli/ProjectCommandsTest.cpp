// `project save` then `project info` through the executable, as a line's
// set-up script would run them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "RunCli.h"
#include "support/TempDir.h"

namespace {

using cli_test::RunCli;

// Sixteen bytes 00..0F at address 0.
constexpr char kHex[] = ":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n";

// The whole file as raw bytes; a missing file gives an empty vector.
std::vector<char> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates first, so the file ends up holding exactly these bytes.
void WriteBytes(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The value text of a key in a JSON line, up to the next comma or brace.
std::string JsonValue(const std::string& line, const std::string& key) {
    const std::string quoted = "\"" + key + "\":";
    const size_t at = line.find(quoted);
    if (at == std::string::npos) return "<none>";
    const size_t from = at + quoted.size();
    return line.substr(from, line.find_first_of(",}", from) - from);
}

}  // namespace

TEST(CliProject, SaveThenInfo) {
    testing_support::TempDir dir;
    const auto hex = dir.path() / "app.hex";
    std::ofstream(hex) << kHex;
    const auto pbk = dir.path() / "line.PBK";

    const auto save = RunCli(
        {"project", "save", pbk.string(), "--chip", "HC32L136K8TA", "--image", hex.string(), "--product", "产品A"});
    ASSERT_EQ(save.status, 0) << save.err;
    EXPECT_NE(save.out.find("Created Project File : " + pbk.string()), std::string::npos) << save.out;
    // The saved file's size is checked exactly.
    EXPECT_EQ(ReadBytes(pbk).size(), 69300u);

    const auto info = RunCli({"project", "info", pbk.string(), "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    const std::string result = info.OutLines().back();
    EXPECT_EQ(result.rfind(R"({"event":"result","result":0,"chip":"HC32L136K8TA","product":"产品A",)"
                           R"("flashSizeKB":64,"flashStart":0,"dataSize":0,"otpPresent":false,)",
                           0),
              0u)
        << result;
    // In a freshly saved file, each stored checksum must equal the one computed again from the
    // data.
    EXPECT_EQ(JsonValue(result, "flashCrc"), JsonValue(result, "storedFlashCrc"));
    EXPECT_EQ(JsonValue(result, "flashSum"), JsonValue(result, "storedFlashSum"));
    EXPECT_EQ(JsonValue(result, "fileSum"), JsonValue(result, "computedFileSum"));
    EXPECT_NE(result.find(R"("serialStarts":[0,0,0,0])"), std::string::npos) << result;
    // 4294967295 is 2^32 − 1, the largest 32-bit unsigned value.
    EXPECT_NE(result.find(R"("limitOn":false,"limit":0,"productionLimit":4294967295)"), std::string::npos) << result;

    const auto human = RunCli({"project", "info", pbk.string()});
    ASSERT_EQ(human.status, 0) << human.err;
    EXPECT_NE(human.out.find("Chip:            HC32L136K8TA\n"), std::string::npos) << human.out;
    EXPECT_NE(human.out.find("Flash:           64 KB from 0x00000000\n"), std::string::npos) << human.out;
    // The human form prints the open message on standard error, not standard output.
    EXPECT_NE(human.err.find("Project File Open Success!"), std::string::npos) << human.err;

    // One byte of the image changed: refused with the file's message.
    auto bytes = ReadBytes(pbk);
    // Flips the low bit of the byte at offset 4000; info must then refuse the file with status 2
    // and result 16.
    bytes.at(4000) ^= 0x01;
    WriteBytes(pbk, bytes);
    const auto corrupt = RunCli({"project", "info", pbk.string(), "--json"});
    EXPECT_EQ(corrupt.status, 2);
    EXPECT_NE(corrupt.err.find("Project File Data Has Been Corrupted!"), std::string::npos) << corrupt.err;
    EXPECT_EQ(corrupt.OutLines().back(), R"({"event":"result","result":16,"exitStatus":2})");
}

TEST(CliProject, SettingsAndABinaryImageAtAnOffset) {
    testing_support::TempDir dir;
    const auto bin = dir.path() / "app.bin";
    WriteBytes(bin, std::vector<char>(256, 0x5A));
    const auto pbk = dir.path() / "serials.PBK";
    // 2147483648 is 2^31, one past the largest signed 32-bit value, so the start must be stored
    // unsigned to come back unchanged.
    const auto save = RunCli({"project", "save", pbk.string(), "--chip", "HC32L136K8TA", "--image", bin.string(),
                              "--bin-offset", "0x1000", "--serial-start", "2147483648", "--serial-address",
                              "0x00001FF0", "--serial-step", "2", "--big-endian", "--json"});
    ASSERT_EQ(save.status, 0) << save.err;
    EXPECT_EQ(save.OutLines().back(),
              R"({"event":"result","saved":true,"path":")" + pbk.string() + R"(","exitStatus":0})");

    const auto info = RunCli({"project", "info", pbk.string(), "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    const std::string result = info.OutLines().back();
    // With no --product given, the product name is the image's file name.
    EXPECT_EQ(JsonValue(result, "product"), "\"app.bin\"");
    // One start is one counter: every channel shows it.
    EXPECT_NE(result.find(R"("serialStarts":[2147483648,2147483648,2147483648,2147483648])"), std::string::npos)
        << result;
    EXPECT_NE(result.find(R"("serialNumbers":true,"serialStep":2,"serialAddress":"0x00001ff0",)"
                          R"("serialDecimal":false,"serialBigEndian":true,)"),
              std::string::npos)
        << result;
    // The image went to 0x1000: the checksums are those of the bytes there.
    EXPECT_EQ(JsonValue(result, "flashCrc"), JsonValue(result, "storedFlashCrc"));
    // The same image saved without --bin-offset must give a different flashCrc, which shows the
    // offset moved the bytes.
    const auto blank = RunCli(
        {"project", "save", (dir.path() / "blank.PBK").string(), "--chip", "HC32L136K8TA", "--image", bin.string()});
    ASSERT_EQ(blank.status, 0) << blank.err;
    const auto blankInfo = RunCli({"project", "info", (dir.path() / "blank.PBK").string(), "--json"});
    EXPECT_NE(JsonValue(blankInfo.OutLines().back(), "flashCrc"), JsonValue(result, "flashCrc"));

    // Four start values of their own.
    const auto four = dir.path() / "four.PBK";
    // Four comma-separated hex starts, one per channel: 0x100..0x400 read back as 256, 512, 768
    // and 1024.
    ASSERT_EQ(RunCli({"project", "save", four.string(), "--chip", "HC32L136K8TA", "--image", bin.string(),
                      "--serial-start", "0x100,0x200,0x300,0x400", "--serial-address", "0x1FF0"})
                  .status,
              0);
    const auto fourInfo = RunCli({"project", "info", four.string(), "--json"});
    EXPECT_NE(fourInfo.OutLines().back().find(R"("serialStarts":[256,512,768,1024])"), std::string::npos)
        << fourInfo.out;
}

TEST(CliProject, UsageAndInputErrors) {
    testing_support::TempDir dir;
    const auto hex = dir.path() / "app.hex";
    std::ofstream(hex) << kHex;
    const std::string out = (dir.path() / "x.PBK").string();
    EXPECT_EQ(RunCli({"project"}).status, 2);
    EXPECT_EQ(RunCli({"project", "info", out, "--chip", "HC32L136K8TA"}).status, 2);
    // --serial-start alone, without the --serial-address that the accepted saves pass, gives
    // status 2.
    EXPECT_EQ(RunCli({"project", "save", out, "--chip", "HC32L136K8TA", "--image", hex.string(), "--serial-start", "1"})
                  .status,
              2);
    // No --chip gives status 2.
    EXPECT_EQ(RunCli({"project", "save", out, "--image", hex.string()}).status, 2);
    const auto unknown = RunCli({"project", "save", out, "--chip", "HC32X999", "--image", hex.string()});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown chip"), std::string::npos) << unknown.err;
    const auto noImage =
        RunCli({"project", "save", out, "--chip", "HC32L136K8TA", "--image", (dir.path() / "none.hex").string()});
    EXPECT_EQ(noImage.status, 2);
    // None of the failed saves above may leave a file at out.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(RunCli({"project", "info", (dir.path() / "none.PBK").string()}).status, 2);
    const auto badMagic = dir.path() / "bad.PBK";
    std::ofstream(badMagic) << "Not a project";
    const auto bad = RunCli({"project", "info", badMagic.string()});
    EXPECT_EQ(bad.status, 2);
    // A file without the project header is refused with its own message, separate from the
    // corruption message.
    EXPECT_NE(bad.err.find("Not Valid Brelko Project File"), std::string::npos) << bad.err;
}
