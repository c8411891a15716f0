// Arguments a script gets wrong are usage errors (exit 2, the command's
// usage on standard error) before any port is opened or file written.
#include <gtest/gtest.h>

#include "RunCli.h"

namespace {

using cli_test::RunCli;

// Each case is one wrong argument list: a count of zero, negative, one past a billion, beyond 32
// bits, with trailing letters or empty; a serial step of 2 for both run and project save; and an
// empty chip name in every command that takes one, the "--chip=" form included.
TEST(CliUsage, BadCountsStepsAndChipNamesAreUsageErrors) {
    // A path under /nonexistent, so no case can name a real serial device.
    const std::string nowhere = "/nonexistent/tty*";
    const std::string chip = "HC32L136K8TA";
    const std::vector<std::string> cases[] = {
        {"monitor", "--ports", nowhere, "--count", "0"},
        {"monitor", "--ports", nowhere, "--count", "-3"},
        {"monitor", "--ports", nowhere, "--count", "1000000001"},
        {"monitor", "--ports", nowhere, "--count", "5000000000"},
        {"monitor", "--ports", nowhere, "--count", "12abc"},
        {"monitor", "--ports", nowhere, "--count", ""},
        {"run", "auto", "--chip", chip, "--image", "a.hex", "--serial-step", "2", "--ports", nowhere},
        {"project", "save", "/nonexistent/out.PBK", "--chip", chip, "--image", "a.hex", "--serial-step", "2"},
        {"run", "auto", "--chip", "", "--image", "a.hex", "--ports", nowhere},
        {"run", "read-id", "--chip=", "--ports", nowhere},
        {"project", "save", "/nonexistent/out.PBK", "--chip", "", "--image", "a.hex"},
        {"image", "info", "a.hex", "--chip", ""},
        {"chip", ""},
    };
    for (const auto& args : cases) {
        std::string line;
        // Each word is quoted in the failure message, so an empty argument shows as '' instead of
        // vanishing.
        for (const auto& word : args) line += "'" + word + "' ";
        const auto run = RunCli(args);
        EXPECT_EQ(run.status, 2) << line << run.err;
        EXPECT_NE(run.err.find("usage:"), std::string::npos) << line << run.err;
        // A usage error writes only to standard error; standard output stays empty.
        EXPECT_TRUE(run.out.empty()) << line << run.out;
    }
}

}  // namespace
