// `image info` and `image convert` through the executable: the figures the
// window would show, files converted without loss, and faulty files refused
// with their line.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "RunCli.h"
#include "image/Checksum.h"
#include "image/IntelHex.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string PathOf(const testing_support::TempDir& dir, const std::string& name) {
    return (dir.path() / name).string();
}

// Binary mode keeps the CRLF endings of the HEX lines written by hand.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces give the end-of-stream iterator; a file that cannot be opened reads as
    // empty.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// seed + i * 13 kept to 8 bits, e.g. Pattern(4, 1) gives 1, 14, 27, 40.
Bytes Pattern(size_t count, uint8_t seed) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13);
    return bytes;
}

// Skips trailing newlines and returns the line before them, e.g. "a\nb\n\n" gives "b"; text that
// is empty or all newlines gives "".
std::string LastLine(const std::string& text) {
    const size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The 64 KB image of HC32F030E8PA after a fresh load of bytes at address.
Bytes ExpectedImage(uint32_t address, const Bytes& bytes) {
    // Unloaded bytes are 0xFF; address plus the byte count must stay within 0x10000, or the copy
    // runs past the image.
    Bytes image(0x10000, 0xFF);
    std::copy(bytes.begin(), bytes.end(), image.begin() + address);
    return image;
}

}  // namespace

TEST(CliImage, InfoPrintsTheSummaryAndTheFiguresOfTheWindow) {
    testing_support::TempDir dir;
    const Bytes data = Pattern(0x200, 0x31);
    const std::string hex = PathOf(dir, "prog.hex");
    // 0x200 bytes at 0x100 to 0x2FF, which the JSON reports as loadStart 256 and loadEnd 767.
    WriteText(hex, image::WriteIntelHex(data, 0x100, 0x100, 0x2FF));

    const auto human = cli_test::RunCli({"image", "info", hex, "--chip", "HC32F030E8PA"});
    ASSERT_EQ(human.status, 0) << human.err;
    EXPECT_EQ(human.err, "");
    EXPECT_NE(human.out.find("File \"" + hex + "\" has been loaded!"), std::string::npos) << human.out;
    EXPECT_NE(human.out.find(" 目标文件首地址 = 0x0100.\n"), std::string::npos) << human.out;
    EXPECT_NE(human.out.find(" 目标文件尾地址 = 0x02FF.\n"), std::string::npos) << human.out;

    const Bytes image = ExpectedImage(0x100, data);
    // The CRC and the flash sum cover the whole 64 KB image with its 0xFF fill, while fileSum
    // covers only the file's 0x200 bytes.
    const unsigned crc = image::Crc16CcittFalse(image);
    const unsigned sum = image::TwosComplement(image::ByteSum16(image));
    const unsigned fileSum = image::TwosComplement(image::ByteSum16(data));
    EXPECT_NE(human.out.find("主 Flash CRC CheckSum = " + image::Hex4(crc) + "\n"), std::string::npos);
    EXPECT_NE(human.out.find("主 Flash ACC CheckSum = " + image::Hex4(sum) + "\n"), std::string::npos);

    const auto json = cli_test::RunCli({"image", "info", hex, "--chip", "HC32F030E8PA", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // With --json, the first line is a log event whose text starts with "> ".
    EXPECT_EQ(json.out.rfind(R"({"event":"log","text":"> )", 0), 0u) << json.out;
    EXPECT_EQ(LastLine(json.out), R"({"event":"result","format":"hex","loadStart":256,"loadEnd":767,"flashStart":0,)"
                                  R"("flashEnd":65535,"flashCrc":)" +
                                      std::to_string(crc) + R"(,"flashSum":)" + std::to_string(sum) +
                                      R"(,"fileChecksum":)" + std::to_string(fileSum) +
                                      R"(,"protectByte":0,"exitStatus":0})");
}

TEST(CliImage, InfoTakesTheBinaryOffsetAndMoreFiles) {
    testing_support::TempDir dir;
    // An HC32F460 image with its level-1 marker at 0x410, loaded as binary at
    // 0x408 (so from 0x400), then a HEX file on top.
    Bytes bin(0x20, 0x00);
    // 0x20 bytes at offset 0x408 load from 1032 to 1032 + 0x20 - 1 = 1055.
    bin[0x10] = 0x93, bin[0x11] = 0x98, bin[0x12] = 0x55, bin[0x13] = 0xDC;
    const std::string binPath = PathOf(dir, "boot.bin");
    std::ofstream(binPath, std::ios::binary).write(reinterpret_cast<const char*>(bin.data()), 0x20);
    const std::string more = PathOf(dir, "more.hex");
    WriteText(more, image::WriteIntelHex(Pattern(4, 1), 0x3000, 0x3000, 0x3003));

    const auto run =
        cli_test::RunCli({"image", "info", binPath, "--chip", "HC32F460PETB", "--bin-offset", "0x408", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(LastLine(run.out).find(R"("format":"bin","loadStart":1032,"loadEnd":1055,)"), std::string::npos)
        << run.out;
    EXPECT_NE(LastLine(run.out).find(R"("protectByte":1,"exitStatus":0})"), std::string::npos) << run.out;

    // Without --bin-offset and with the HEX file added by --more, the result gives that file's
    // format and its range 0x3000 to 0x3003, i.e. 12288 to 12291.
    const auto onTop = cli_test::RunCli({"image", "info", binPath, "--chip", "HC32F460PETB", "--more", more, "--json"});
    ASSERT_EQ(onTop.status, 0) << onTop.err;
    EXPECT_NE(LastLine(onTop.out).find(R"("format":"hex","loadStart":12288,"loadEnd":12291,)"), std::string::npos)
        << onTop.out;
}

TEST(CliImage, ConvertRoundTripKeepsTheImage) {
    testing_support::TempDir dir;
    const Bytes data = Pattern(0x1234, 0x07);
    const std::string hex = PathOf(dir, "in.hex"), s19 = PathOf(dir, "mid.s19"), bin = PathOf(dir, "out.bin");
    WriteText(hex, image::WriteIntelHex(data, 0x8000, 0x8000, 0x8000 + 0x1233));

    // HEX to S-record, then S-record to binary; the binary is the chip's full 64 KB image, so the
    // data must come back at 0x8000 to 0x9233 with 0xFF elsewhere.
    const auto first = cli_test::RunCli({"image", "convert", hex, s19, "--chip", "HC32F030E8PA"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(ReadFile(s19).at(0), 'S');
    const auto second = cli_test::RunCli({"image", "convert", s19, bin, "--chip", "HC32F030E8PA", "--json"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(LastLine(second.out), R"({"event":"result","file":")" + bin +
                                        R"(","format":"bin","flashStart":0,"flashEnd":65535,"exitStatus":0})");
    EXPECT_EQ(ReadFile(bin), ExpectedImage(0x8000, data));

    // An output whose format cannot be told is a usage error; nothing is written.
    const std::string txt = PathOf(dir, "out.txt");
    // .txt names no format the converter knows.
    EXPECT_EQ(cli_test::RunCli({"image", "convert", hex, txt, "--chip", "HC32F030E8PA"}).status, 2);
    EXPECT_FALSE(std::filesystem::exists(txt));
}

TEST(CliImage, AMalformedFileExitsTwoWithItsLine) {
    testing_support::TempDir dir;
    const std::string good = PathOf(dir, "good.hex"), bad = PathOf(dir, "bad.hex");
    WriteText(good, image::WriteIntelHex(Pattern(0x10, 1), 0, 0, 0xF));
    WriteText(bad, ":020000040000FA\r\n:0400000001020304F1\r\n:00000001FF\r\n");  // checksum should be F2

    // The second line, the record with the wrong checksum, is named whether the file is the main
    // input, a --more file or the input of convert.
    const std::string expected = "rombexzoz-cli: " + bad + ":2: ";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"image", "info", bad, "--chip", "HC32F030E8PA"},
             {"image", "info", good, "--chip", "HC32F030E8PA", "--more", bad, "--json"},
             {"image", "convert", bad, PathOf(dir, "out.bin"), "--chip", "HC32F030E8PA"}}) {
        const auto run = cli_test::RunCli(args);
        EXPECT_EQ(run.status, 2) << args[1];
        EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
        // Exactly one newline, at the very end, and no period before it.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;  // that line alone
        EXPECT_NE(run.err[run.err.size() - 2], '.') << run.err;
    }
    // A refused convert creates no output file.
    EXPECT_FALSE(std::filesystem::exists(PathOf(dir, "out.bin")));

    const auto missing = cli_test::RunCli({"image", "info", PathOf(dir, "none.hex"), "--chip", "HC32F030E8PA"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("none.hex: cannot open the file"), std::string::npos) << missing.err;
    // Without --chip there is no Flash to load into: a usage error.
    EXPECT_EQ(cli_test::RunCli({"image", "info", good}).status, 2);  // no --chip
}

// Against the chip's Flash (HC32F030E8PA: 0x00000000-0x0000FFFF): a file the
// chip gets nothing from exits 2 with FILE: message; data partly outside
// load, named in the log and announced as a warning.
TEST(CliImage, DataOutsideTheChipsFlash) {
    testing_support::TempDir dir;
    const std::string linked = PathOf(dir, "linked.hex"), empty = PathOf(dir, "empty.hex"),
                      unknown = PathOf(dir, "prog.txt"), partial = PathOf(dir, "partial.hex");
    // All 16 bytes at 0x08000000 lie outside the Flash from 0 to 0xFFFF.
    WriteText(linked, image::WriteIntelHex(Pattern(0x10, 1), 0x08000000, 0x08000000, 0x0800000F));
    // Only the end-of-file record.
    WriteText(empty, ":00000001FF\r\n");
    // Valid HEX content, but the extension names no format, so the name alone refuses it.
    WriteText(unknown, image::WriteIntelHex(Pattern(0x10, 1), 0, 0, 0xF));
    std::string both = image::WriteIntelHex(Pattern(0x10, 1), 0, 0, 0xF);
    // Dropping the first end record lets the two HEX texts join into one file holding 0x0 to 0xF
    // and 0x10000 to 0x1000F, the second part beyond the Flash.
    both.erase(both.rfind(":00000001FF"));
    WriteText(partial, both + image::WriteIntelHex(Pattern(0x10, 2), 0x10000, 0x10000, 0x1000F));

    struct Case {
        std::vector<std::string> args;
        std::string file;  // the file refused
        std::string error;
    };
    const std::string out = PathOf(dir, "out.bin");
    // In the last case the main file loads and the empty --more file is the one refused, so that
    // file is the one named.
    const Case refused[] = {
        {{"image", "info", linked, "--chip", "HC32F030E8PA"},
         linked,
         linked + ": none of its data lies in the chip's Flash 0x00000000-0x0000FFFF (the file's data: "
                  "0x08000000-0x0800000F)"},
        {{"image", "convert", empty, out, "--chip", "HC32F030E8PA"}, empty, empty + ": the file holds no data"},
        {{"image", "info", unknown, "--chip", "HC32F030E8PA", "--json"},
         unknown,
         unknown + ": not an object file: the extension names no known format (.hex, .s19, .bin)"},
        {{"image", "info", partial, "--chip", "HC32F030E8PA", "--more", empty},
         empty,
         empty + ": the file holds no data"},
    };
    for (const Case& c : refused) {
        const auto run = cli_test::RunCli(c.args);
        EXPECT_EQ(run.status, 2) << c.error;
        // Standard error holds just the prefixed message, as one line.
        EXPECT_EQ(run.err, "rombexzoz-cli: " + c.error + "\n");
        EXPECT_EQ(run.out.find("File \"" + c.file + "\" has been loaded!"), std::string::npos) << run.out;
    }
    // The empty file's convert wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(out));

    const auto human = cli_test::RunCli({"image", "info", partial, "--chip", "HC32F030E8PA"});
    ASSERT_EQ(human.status, 0) << human.err;
    EXPECT_NE(human.out.find("File \"" + partial +
                             "\": data outside the chip's Flash 0x00000000-0x0000FFFF kept in the image but never "
                             "programmed: 0x00010000-0x0001000F\n"),
              std::string::npos)
        << human.out;
    // The warning quotes the file name without its folder, unlike the log line above.
    EXPECT_NE(human.out.find("\nwarning: \"partial.hex\" holds data outside the chip's Flash 0x00000000-0x0000FFFF"),
              std::string::npos)
        << human.out;
    const auto json = cli_test::RunCli({"image", "info", partial, "--chip", "HC32F030E8PA", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find(R"({"event":"warning","text":"\"partial.hex\" holds data outside the chip's Flash )"),
              std::string::npos)
        << json.out;
}
