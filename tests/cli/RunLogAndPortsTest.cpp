// The log of a port-opening command is on the disk as it comes (a kill -9
// loses no line already printed, and the next start says that the run did
// not end), the demo's firmware file never lands beside the program, and a
// port another program holds is named with its holder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RunCli.h"
#include "sim/Simulator.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using cli_test::RunCli;
using namespace std::chrono_literals;

constexpr const char* kChip = "HC32F030K8TA";

// The program started in the background, standard output in a file.
struct Background {
    // A pid of -1 means no child is running: End then returns -1 without sending anything. End
    // resets pid to -1 after reaping, so the destructor's End does nothing after an explicit End.
    pid_t pid = -1;
    fs::path outPath;

    Background(const std::string& exe, const std::vector<std::string>& args, const fs::path& out) : outPath(out) {
        // In the child (pid 0) the program is set up and started. The parent only keeps the pid.
        // If fork fails, pid stays -1, so End and the destructor do nothing.
        pid = fork();
        if (pid == 0) {
            // O_TRUNC empties the output file, so Out and WaitFor see only this run's standard
            // output. Standard error and standard input go to /dev/null.
            const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = open("/dev/null", O_RDWR);
            dup2(fd, 1);
            dup2(null, 2);
            dup2(null, 0);
            // execv wants argv[0] (here the executable's path), then the arguments, then a
            // terminating null pointer. The const_cast only fits the char* type execv expects.
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            // Reached only if execv fails. _exit ends the child without running the parent's exit
            // handlers, and End then reports 127.
            _exit(127);
        }
    }
    // A failed assertion leaves the scope early; the SIGKILL here then leaves no program running.
    ~Background() { End(SIGKILL); }
    std::string Out() const {
        std::ifstream in(outPath);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Rereads the whole file every 10 ms for up to 30 s, so text written in several pieces is
    // still found once complete.
    bool WaitFor(const std::string& text) const {
        for (const auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
            if (Out().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Sends the signal and waits for the end; a program that does not end
    // within 30 s is killed (the test fails, nothing is left running).
    int End(int signal) {
        if (pid <= 0) return -1;
        kill(pid, signal);
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + 30s;
        // WNOHANG makes waitpid return 0 while the child still runs, so the deadline can be
        // checked between polls.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        pid = -1;
        // A normal exit gives its own code; death by a signal gives 1000 plus the signal. SIGKILL
        // (9) gives 1009, which no exit code can be, so a kill is told apart from a status the
        // program chose.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
};

// Keeps entries whose name ends with the ending, and returns an empty list when the folder is
// missing. "x.log.running" does not end with ".log", so the two counts below stay apart.
std::vector<fs::path> Files(const fs::path& folder, const std::string& ending) {
    std::vector<fs::path> found;
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                found.push_back(e.path());
        }
    return found;
}

// A missing file reads as an empty string.
std::string Text(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CliRunLog, AKilledRunLeavesItsLogSoFarAndTheNextStartSaysSo) {
    testing_support::TempDir dir;
    // The test runs a copy of the program inside the temporary folder. The Log folder and any
    // firmware file are therefore looked for beside that copy.
    const std::string exe = (dir.path() / "rombexzoz-cli").string();
    fs::copy_file(cli_test::CliBeside(), exe);
    const fs::path log = dir.path() / "Log";
    const std::string image = (dir.path() / "a.bin").string();
    {
        std::ofstream out(image, std::ios::binary);
        // 60000 bytes of the pattern (i*7)>>3; for example, i = 8 gives 56 >> 3 = 7.
        for (int i = 0; i < 60000; ++i) out.put(static_cast<char>((i * 7) >> 3));
    }
    {
        Background run(exe, {"run", "auto", "--chip", kChip, "--image", image, "--demo", "--json"},
                       dir.path() / "out.txt");
        // The run is killed only after its JSON output reports position 5. By then the lines
        // naming the four devices have been printed and must already be in the log.
        ASSERT_TRUE(run.WaitFor(R"("position":5,)")) << run.Out();
        EXPECT_EQ(run.End(SIGKILL), 1000 + SIGKILL);
    }
    const auto logs = Files(log, ".log");
    ASSERT_EQ(logs.size(), 1u);
    const std::string killed = logs[0].filename().string();
    for (int n = 1; n <= 4; ++n)
        EXPECT_NE(Text(logs[0]).find("找到设备" + std::to_string(n) + " ：Rombex200ZOZ V2.14!"), std::string::npos);
    // SIGKILL gives the program no chance to tidy up, so the ".log.running" marker is still there.
    EXPECT_EQ(Files(log, ".log.running").size(), 1u);
    // The demo's firmware file was never beside the program.
    EXPECT_FALSE(fs::exists(dir.path() / "RombexZOZ.RFW"));

    // The same copy is run again, so it finds the marker left by the killed run. It names that
    // run's log and removes the marker.
    const auto next = RunCli({"run", "reset", "--chip", kChip, "--demo"}, exe);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find("did not end cleanly; its log is " + killed), std::string::npos) << next.out;
    EXPECT_TRUE(Files(log, ".log.running").empty());
    EXPECT_FALSE(fs::exists(dir.path() / "RombexZOZ.RFW"));
}

TEST(CliPorts, APortAnotherProgramHoldsIsNamedWithItsHolder) {
    testing_support::TempDir dir;
    sim::SimulatorOptions options;
    options.dir = dir.path() / "units";
    sim::Simulator units(options);
    units.Start();
    const std::string pattern = units.Dir().string() + "/" + sim::kPortPrefix + "*";
    Background monitor(cli_test::CliBeside(), {"monitor", "--ports", pattern, "--json"}, dir.path() / "out.txt");
    // Waiting until device 4 is found makes the monitor hold all four ports before the second
    // command starts.
    ASSERT_TRUE(monitor.WaitFor("找到设备4 ：Rombex200ZOZ V2.14!")) << monitor.Out();

    const auto run = RunCli({"run", "reset", "--chip", kChip, "--ports", pattern, "--json"});
    EXPECT_EQ(run.status, 3) << run.err;
    const std::string holder = ": in use by PID " + std::to_string(monitor.pid) + " (rombexzoz-cli)";
    // Ports are named by the prefix plus the indexes 0 to 3. Each must be reported on standard
    // error and as a JSON error event with code 3.
    for (int n = 0; n < 4; ++n) {
        const std::string port = units.Dir().string() + "/" + sim::kPortPrefix + std::to_string(n);
        EXPECT_NE(run.err.find("rombexzoz-cli: " + port + holder + "\n"), std::string::npos) << run.err;
        EXPECT_NE(run.out.find(R"({"event":"error","code":3,"message":")" + port + holder + "\"}"), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(port + holder), std::string::npos);
    }
    // 128 + SIGTERM is 143, below 1000. So the monitor exits on SIGTERM with a status of its own
    // and is not ended by the signal.
    EXPECT_EQ(monitor.End(SIGTERM), 128 + SIGTERM);
    // Freed, the ports are the next run's.
    const auto again = RunCli({"run", "reset", "--chip", kChip, "--ports", pattern});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.find("in use by"), std::string::npos) << again.err;
}

}  // namespace
