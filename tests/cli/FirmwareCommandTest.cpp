// `firmware info` on a file the simulator's writer made, and on a damaged copy.
#include <gtest/gtest.h>

#include <fstream>

#include "RunCli.h"
#include "sim/SampleFirmware.h"
#include "support/TempDir.h"

namespace {

// Binary mode, so every byte of the built file is written as it is.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(CliFirmware, InfoReportsAValidFileAndRefusesADamagedOne) {
    testing_support::TempDir dir;
    // Firmware ending at 0x2400, which the JSON reports as "firmwareEnd":9216, in 2 blocks.
    auto bytes = firmware::BuildFirmwareFile(sim::MakeSampleFirmware("V2.14", 0x2400));
    WriteBytes(dir.path() / "good.RFW", bytes);
    bytes[20] ^= 0x01;  // inside the checksummed header
    WriteBytes(dir.path() / "bad.RFW", bytes);

    const auto good = cli_test::RunCli({"firmware", "info", (dir.path() / "good.RFW").string(), "--json"});
    EXPECT_EQ(good.status, 0) << good.err;
    // Starting with this text means valid and version are the first fields of the result.
    EXPECT_EQ(good.out.rfind(R"({"event":"result","valid":true,"version":"V2.14",)", 0), 0u) << good.out;
    EXPECT_NE(good.out.find(R"("firmwareEnd":9216,)"), std::string::npos) << good.out;
    EXPECT_NE(good.out.find(R"("blocks":2,"exitStatus":0})"), std::string::npos) << good.out;

    const auto bad = cli_test::RunCli({"firmware", "info", (dir.path() / "bad.RFW").string(), "--json"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find(R"("valid":false)"), std::string::npos) << bad.out;
    EXPECT_NE(bad.err.find("invalid firmware file"), std::string::npos) << bad.err;

    // No file argument is a usage error, exit 2.
    EXPECT_EQ(cli_test::RunCli({"firmware", "info"}).status, 2);
    EXPECT_EQ(cli_test::RunCli({"firmware", "info", (dir.path() / "missing.RFW").string()}).status, 2);
}
