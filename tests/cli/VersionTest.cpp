// --version of the three programs: one line naming the program, its
// version, the build date and the source revision, and exit status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "RunCli.h"

namespace {

TEST(Version, EveryProgramPrintsItsVersionDateAndRevision) {
    const auto folder = std::filesystem::path(cli_test::CliBeside()).parent_path();
    for (const std::string program : {"rombexzoz-cli", "rombexzoz-sim", "rombexzoz"}) {
        const auto exe = folder / program;
        if (program != "rombexzoz-cli" && !std::filesystem::exists(exe)) continue;  // not built here
        const auto run = cli_test::RunCli({"--version"}, exe.string());
        EXPECT_EQ(run.status, 0) << program << ": " << run.err;
        const std::regex line(program + R"( \d+\.\d+\.\d+ \(built \d{4}-\d\d-\d\d, revision [0-9a-zA-Z._-]+\)\n)");
        EXPECT_TRUE(std::regex_match(run.out, line)) << run.out;
        EXPECT_TRUE(run.err.empty()) << run.err;
    }
}

}  // namespace
