// Commands that open no port work on files alone: they leave no log file in
// the program folder and print none of the start-up's lines (the missing
// firmware file, the settings read).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RunCli.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using cli_test::RunCli;

constexpr char kHex[] = ":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n";

TEST(CliNoPort, FileCommandsLeaveNoLogAndNoStartupLines) {
    testing_support::TempDir programFolder, files;
    // Copied into a folder of its own, so any log it wrote would appear under programFolder/Log.
    const fs::path exe = programFolder.path() / "rombexzoz-cli";
    fs::copy_file(cli_test::CliBeside(), exe);
    const std::string hex = (files.path() / "app.hex").string();
    std::ofstream(hex) << kHex;
    const std::string pbk = (files.path() / "line.PBK").string();
    const std::string out = (files.path() / "out.bin").string();
    const std::string chip = "HC32L136K8TA";

    const std::vector<std::string> commands[] = {
        {"chips"},
        {"chip", chip},
        {"firmware", "info", (files.path() / "missing.RFW").string()},
        {"image", "info", hex, "--chip", chip},
        {"image", "convert", hex, out, "--chip", chip},
        {"project", "save", pbk, "--chip", chip, "--image", hex},
        {"project", "info", pbk},
        {"records", "--date", "2024-05-17"},
    };
    for (const auto& args : commands) {
        const auto run = RunCli(args, exe.string());
        const std::string what = args[0] + (args.size() > 1 ? " " + args[1] : "");
        // Both streams are checked, since the start-up lines could go to either.
        EXPECT_EQ(run.err.find("RombexZOZ.RFW"), std::string::npos) << what << ": " << run.err;
        EXPECT_EQ(run.out.find("RombexZOZ.RFW"), std::string::npos) << what << ": " << run.out;
        EXPECT_EQ(run.err.find("Hello!"), std::string::npos) << what;
        EXPECT_EQ(run.out.find("Hello!"), std::string::npos) << what;
        // The Log folder may be missing altogether. Any entry in it fails the test and names the
        // command that left it.
        if (fs::exists(programFolder.path() / "Log"))
            for (const auto& entry : fs::directory_iterator(programFolder.path() / "Log"))
                ADD_FAILURE() << what << " left " << entry.path().filename();
    }
    // These show the save and convert commands really did their work, so a clean folder does not
    // just mean they did nothing.
    EXPECT_TRUE(fs::exists(pbk)) << "the project was saved";
    EXPECT_TRUE(fs::exists(out)) << "the image was converted";
}

}  // namespace
