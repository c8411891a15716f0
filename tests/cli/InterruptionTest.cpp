// Signals to the port-opening commands, end to end on the demo units: every
// chip in flight gets its aborted record, the result event comes last, the
// log is written, the demo's folder goes and the status is 128 + the
// signal (`monitor` likewise: tests/cli/MonitorCommandTest.cpp); a
// firmware upgrade is waited for. And a reader of standard output
// that went away (SIGPIPE) changes nothing but the output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RunCli.h"
#include "app/ChipRecords.h"
#include "app/ProductionStats.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kChip = "HC32F030K8TA";

// A copy of the program in a folder of its own: its Log/ holds only this test's files.
struct Program {
    testing_support::TempDir dir;
    std::string exe = (dir.path() / "rombexzoz-cli").string();
    Program() { fs::copy_file(cli_test::CliBeside(), exe); }

    std::string Bin() const {
        const std::string path = (dir.path() / "a.bin").string();
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 60000; ++i) out.put(static_cast<char>((i * 7) >> 3));
        return path;
    }
    std::vector<app::ChipRecord> Records() const {
        for (const auto& entry : fs::directory_iterator(dir.path() / "Log"))
            if (entry.path().filename().string().rfind("records-", 0) == 0) {
                std::string error;
                if (const auto file = app::ReadRecordsFile(entry.path().string(), error)) return file->Records;
            }
        return {};
    }
    std::string Log() const {
        std::string text;
        for (const auto& entry : fs::directory_iterator(dir.path() / "Log"))
            if (entry.path().extension() == ".log") {
                std::ifstream in(entry.path());
                text += std::string(std::istreambuf_iterator<char>(in), {});
            }
        return text;
    }
};

struct Ended {
    int status = -1;
    std::vector<std::string> lines;
};

// Starts the program with standard output in a file, sends the signal once
// a line containing `when` is out, and waits for the end.
Ended RunAndSignal(const std::string& exe, const std::vector<std::string>& args, const std::string& when, int signal) {
    const fs::path outPath = fs::path(exe).parent_path() / "out.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_RDWR);
        dup2(out, 1);
        dup2(null, 2);
        dup2(null, 0);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    bool sent = false;
    while (!sent && std::chrono::steady_clock::now() < give_up) {
        std::ifstream in(outPath);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        if (text.find(when) != std::string::npos) {
            kill(pid, signal);
            sent = true;
        }
        std::this_thread::sleep_for(2ms);
    }
    if (!sent) kill(pid, SIGKILL);  // the line never came: fail, do not hang
    int status = 0;
    waitpid(pid, &status, 0);
    Ended ended;
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    std::ifstream in(outPath);
    for (std::string line; std::getline(in, line);) ended.lines.push_back(line);
    return ended;
}

size_t Count(const std::vector<std::string>& lines, const std::string& part) {
    size_t n = 0;
    for (const auto& line : lines) n += line.find(part) != std::string::npos;
    return n;
}

TEST(CliInterruption, ASignalAbortsRecordsAndEndsWith128PlusItsNumber) {
    const struct {
        int signal;
        const char* name;
    } signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& s : signals) {
        SCOPED_TRACE(s.name);
        Program p;
        const Ended run = RunAndSignal(p.exe, {"run", "auto", "--chip", kChip, "--image", p.Bin(), "--demo", "--json"},
                                       R"("position":5,)", s.signal);
        EXPECT_EQ(run.status, 128 + s.signal);
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines.back(),
                  R"({"event":"result","started":4,"ok":0,"failed":4,"onlineCounter":0,"exitStatus":)" +
                      std::to_string(128 + s.signal) + "}");
        EXPECT_EQ(Count(run.lines, R"("ok":false,"code":225,"message":"aborted: )"), 4u);
        const auto records = p.Records();
        ASSERT_EQ(records.size(), 4u);
        for (const app::ChipRecord& r : records) {
            EXPECT_FALSE(r.Good);
            EXPECT_EQ(r.ResultCode, 0xE1);
            EXPECT_EQ(r.Message, std::string("aborted: ") + s.name);
            // The demo units' folder is gone with them.
            EXPECT_FALSE(fs::exists(fs::path(r.Port).parent_path())) << r.Port;
        }
        EXPECT_NE(p.Log().find(std::string("Channel 4 : aborted: ") + s.name), std::string::npos);
    }
}

TEST(CliInterruption, AFirmwareUpgradeIsWaitedForAndEndsWell) {
    Program p;
    const Ended run = RunAndSignal(p.exe, {"run", "upgrade", "--demo", "--json"}, R"("event":"progress")", SIGTERM);
    EXPECT_EQ(run.status, 128 + SIGTERM);
    EXPECT_GE(Count(run.lines, "waiting for the firmware upgrade to end (SIGTERM)"), 1u);
    EXPECT_EQ(Count(run.lines, R"("ok":true,"code":0,)"), 4u);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(),
              R"({"event":"result","started":4,"ok":4,"failed":0,"onlineCounter":0,"exitStatus":143})");
    EXPECT_NE(p.Log().find("waiting for the firmware upgrade to end"), std::string::npos);
}

// Standard output is a pipe nobody reads: the chips are programmed and
// recorded, the log written, and the run's own status returned.
TEST(CliInterruption, AClosedPipeOnStandardOutputLetsTheRunFinish) {
    Program p;
    const std::string image = p.Bin();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 2);
        execl(p.exe.c_str(), p.exe.c_str(), "run", "auto", "--chip", kChip, "--image", image.c_str(), "--demo",
              "--json", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto records = p.Records();
    ASSERT_EQ(records.size(), 4u);
    for (const app::ChipRecord& r : records) EXPECT_TRUE(r.Good) << r.Message;
    EXPECT_NE(p.Log().find("Flash数据校验成功!"), std::string::npos);
}

}  // namespace
