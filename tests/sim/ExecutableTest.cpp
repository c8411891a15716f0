// The rombexzoz-sim executable: its first line, control over standard input
// and a FIFO, ending by signal, and make-firmware.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "PtyClient.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the built rombexzoz-sim binary as a child and checks it from outside. The binary is looked
// for next to the test executable through /proc/self/exe, and the tests skip when it is absent.
// The checks cover the port folder printed as its first line, control lines on standard input or a
// named FIFO, and that closing standard input alone does not end it. They also cover that SIGTERM,
// quit, or end of input with --quit-on-eof removes its folder, exit status 2 for bad options, no
// terminal reads as a background shell job until fg, and the make-firmware file layout.
fs::path SimulatorPath() { return fs::read_symlink("/proc/self/exe").parent_path() / "rombexzoz-sim"; }

// The executable as a child with pipes on standard input and output.
class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> args) {
        int in[2], out[2];
        // O_CLOEXEC keeps the other pipe ends out of the simulator, and dup2 below makes plain
        // copies for its standard input and output. If a pipe cannot be made, pid_ stays -1.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        args.insert(args.begin(), SimulatorPath().string());
        std::vector<char*> argv;  // built before fork: the child only calls what is safe there
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            // argv[0] is the full path, because execv does not search PATH; 127 marks a failed
            // exec, as a shell does.
            execv(argv[0], argv.data());
            _exit(127);
        }
        // Closing the child's ends here lets the simulator see end of input once input_ closes,
        // and lets ReadLine see end of output once the simulator exits.
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~SimProcess() {
        // A child not yet reaped by Wait is killed and reaped, so no test leaves a simulator
        // running.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (input_ >= 0) close(input_);
        if (output_ >= 0) close(output_);
    }

    void Write(const std::string& text) { [[maybe_unused]] auto n = write(input_, text.data(), text.size()); }
    void CloseInput() {
        close(input_);
        input_ = -1;
    }

    // One line of output, or "" after the time.
    std::string ReadLine(std::chrono::milliseconds limit = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            // Partial reads build up in buffer_, and a line already there is returned without
            // polling.
            const size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{output_, POLLIN, 0};
            // A timeout, a poll error, end of output and a read error all give "", the same as an
            // empty line.
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
            char chunk[512];
            const ssize_t n = read(output_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    // The exit status, or -1 when the process does not end in time.
    int Wait(std::chrono::milliseconds limit = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            // Checked every 10 ms with WNOHANG until the limit; a death by signal is reported as
            // 128 plus the signal number, as a shell does.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    void Signal(int s) { kill(pid_, s); }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool exited_ = false;
    std::string buffer_;
};

class Executable : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(SimulatorPath())) GTEST_SKIP() << "rombexzoz-sim is not built";
    }
};

TEST_F(Executable, PrintsItsFolderServesAndCleansUpOnSigterm) {
    SimProcess sim({});
    // The first output line is the folder holding the port links: four units by default, ttyRBX0
    // to ttyRBX3.
    const fs::path dir = sim.ReadLine();
    ASSERT_FALSE(dir.empty());
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(fs::is_symlink(dir / ("ttyRBX" + std::to_string(i))));

    sim.Write("status 3\n");
    // rfind from position 0 can only match at the start, so this checks a prefix, and the rest of
    // the status line is not compared.
    EXPECT_EQ(sim.ReadLine().rfind("ok unit=3 plugged=yes port=" + (dir / "ttyRBX3").string(), 0), 0u);
    sim.Write("chip 9 full\n");
    EXPECT_EQ(sim.ReadLine(), "error: no unit '9' (units are 0 to 3)");
    simtest::PtyClient port((dir / "ttyRBX2").string());
    ASSERT_TRUE(port.Send(simtest::IdentifyRequest()));
    // While control lines are served, the port also answers the identify request, with an 89-byte
    // reply.
    EXPECT_EQ(port.ReadReply().size(), 89u);

    sim.CloseInput();  // the end of standard input alone does not end it
    std::this_thread::sleep_for(50ms);
    // The link still exists 50 ms after input closed, so the simulator has not cleaned up and
    // left.
    EXPECT_TRUE(fs::is_symlink(dir / "ttyRBX0"));
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(), 0);
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(Executable, ControlFifoAndGivenFolder) {
    testing_support::TempDir temp;
    const fs::path dir = temp.path() / "ports";
    const fs::path fifo = temp.path() / "control";
    SimProcess sim({"--dir", dir.string(), "--units", "2", "--model", "Other", "--control", fifo.string()});
    ASSERT_EQ(sim.ReadLine(), dir.string());
    EXPECT_TRUE(fs::is_fifo(fifo));
    {
        // Opening the FIFO for writing waits until the simulator has it open for reading; the end
        // of the scope closes it after both lines.
        std::ofstream control(fifo);
        control << "status 1\nquit\n";
    }
    EXPECT_NE(sim.ReadLine().find("identity=\"Other V2.14\""), std::string::npos);
    EXPECT_EQ(sim.ReadLine(), "ok");  // quit
    EXPECT_EQ(sim.Wait(), 0);
    // symlink_status looks at the link itself, so even a dangling ttyRBX0 link would count as left
    // behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "ttyRBX0")));
    EXPECT_FALSE(fs::exists(fifo));
}

TEST_F(Executable, QuitOnEofAndBadOptions) {
    SimProcess sim({"--quit-on-eof", "--units", "1"});
    const fs::path dir = sim.ReadLine();
    ASSERT_FALSE(dir.empty());
    sim.CloseInput();
    EXPECT_EQ(sim.Wait(), 0);
    EXPECT_FALSE(fs::exists(dir));

    SimProcess bad({"--units", "0"});
    // Zero units and an unknown option both end with status 2.
    EXPECT_EQ(bad.Wait(), 2);
    SimProcess unknown({"--baud", "9600"});
    EXPECT_EQ(unknown.Wait(), 2);
}

// A shell's background job: a session whose controlling terminal is a
// pseudo-terminal, the simulator in its own process group that is not the
// terminal's foreground group, standard input on the terminal. The session
// leader makes the simulator's group the foreground one when told (fg).
class BackgroundJob {
public:
    BackgroundJob() {
        int out[2], report[2], go[2];
        // O_NOCTTY keeps the master from becoming the test process's controlling terminal; only
        // the session leader below takes the slave as its terminal.
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
            ptsname_r(master_, name, sizeof name) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0 ||
            pipe2(go, O_CLOEXEC) != 0)
            return;
        std::string path = SimulatorPath().string();
        char* argv[] = {path.data(), nullptr};
        leader_ = fork();
        if (leader_ == 0) {
            // The new session has no terminal, so opening the slave next makes it the session's
            // controlling terminal, with the leader's group in the foreground.
            setsid();
            const int tty = open(name, O_RDWR);  // the session's controlling terminal
            if (tty < 0) _exit(126);
            const pid_t job = fork();
            if (job == 0) {
                // The child and the leader both set the job's group, so the group exists whichever
                // of them runs first. The group is not the terminal's foreground group, so the
                // simulator starts as a background job reading the terminal as standard input.
                setpgid(0, 0);
                dup2(tty, STDIN_FILENO);
                dup2(out[1], STDOUT_FILENO);
                execv(argv[0], argv);
                _exit(127);
            }
            setpgid(job, job);
            // The report pipe gives the test the job's pid; the leader then blocks on go until
            // Foreground writes a byte.
            [[maybe_unused]] auto n = write(report[1], &job, sizeof job);
            char byte;
            if (read(go[0], &byte, 1) == 1) {
                // SIGTTOU is ignored so that tcsetpgrp cannot stop the leader while it hands the
                // terminal to the job.
                signal(SIGTTOU, SIG_IGN);
                tcsetpgrp(tty, job);
            }
            int status = 0;
            waitpid(job, &status, 0);
            // The leader exits with the job's status, or 128 plus the signal, so Wait can read the
            // simulator's result from the leader.
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        close(out[1]);
        close(report[1]);
        close(go[0]);
        output_ = out[0];
        go_ = go[1];
        // If no pid is reported, job_ is -1, which the test's first assertion catches.
        if (read(report[0], &job_, sizeof job_) != sizeof job_) job_ = -1;
        close(report[0]);
    }
    ~BackgroundJob() {
        if (job_ > 0) kill(job_, SIGKILL);
        if (leader_ > 0) waitpid(leader_, nullptr, 0);
        for (const int fd : {master_, output_, go_})
            if (fd >= 0) close(fd);
    }

    pid_t job() const { return job_; }
    // The process state letter from /proc ('T' when stopped).
    char State() const {
        std::ifstream stat("/proc/" + std::to_string(job_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The state letter sits two characters after the last ')', since the command name in
        // parentheses may itself contain spaces or ')'; '?' when the file could not be read.
        const size_t close = text.rfind(')');
        return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
    }
    void Foreground() { [[maybe_unused]] auto n = write(go_, "g", 1); }
    void Type(const std::string& text) { [[maybe_unused]] auto n = write(master_, text.data(), text.size()); }
    std::string ReadLine(std::chrono::milliseconds limit = 5000ms) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{output_, POLLIN, 0};
            // Polls in 50 ms slices and reads one byte at a time, so nothing past the newline is
            // consumed; on timeout a partial line is dropped and "" returned.
            if (poll(&p, 1, 50) <= 0) continue;
            char c;
            if (read(output_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return {};
    }
    // The simulator's exit status as the session leader passes it on.
    int Wait(std::chrono::milliseconds limit = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(leader_, &status, WNOHANG) == leader_) {
                leader_ = job_ = -1;
                // Unlike SimProcess::Wait, a leader ended by a signal gives -1 here, as does a
                // timeout.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

private:
    int master_ = -1;
    int output_ = -1;
    int go_ = -1;
    pid_t leader_ = -1;
    pid_t job_ = -1;
};

TEST_F(Executable, StartedInTheBackgroundItServesAndTakesCommandsAfterFg) {
    BackgroundJob sim;
    ASSERT_GT(sim.job(), 0);
    const fs::path dir = sim.ReadLine();
    ASSERT_FALSE(dir.empty());
    // What is typed at the shell meanwhile is not the simulator's to read:
    // reading it from the background would stop the job.
    sim.Type("status 0\n");
    // A background job that reads its terminal is stopped by the kernel and shows 'T', so the job
    // must not show 'T' after the 300 ms given to react to the typed line.
    std::this_thread::sleep_for(300ms);
    EXPECT_NE(sim.State(), 'T');
    simtest::PtyClient port((dir / "ttyRBX1").string());
    ASSERT_TRUE(port.Send(simtest::IdentifyRequest()));
    EXPECT_EQ(port.ReadReply().size(), 89u);
    // No reply within 200 ms shows the typed line was not read.
    EXPECT_EQ(sim.ReadLine(200ms), "");

    sim.Foreground();  // the typed line is answered now
    EXPECT_EQ(sim.ReadLine().rfind("ok unit=0 plugged=yes", 0), 0u);
    sim.Type("quit\n");
    EXPECT_EQ(sim.ReadLine(), "ok");
    EXPECT_EQ(sim.Wait(), 0);
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(Executable, MakeFirmwareWritesACheckedFile) {
    testing_support::TempDir temp;
    const fs::path file = temp.path() / "RombexZOZ.RFW";
    SimProcess make({"make-firmware", file.string(), "--version", "V2.14"});
    ASSERT_EQ(make.Wait(), 0);
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 0x2000..0x4800: ten blocks of 2,048 image bytes after 4,188 bytes of the rest.
    ASSERT_EQ(f.size(), 4188u + 10 * 2048);
    // The first eight bytes are the text in the code, each masked with 0xD2.
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(f[i] ^ 0xD2, "RB2xFmWr"[i]);
    // The version is a NUL-terminated string from offset 10.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[10])), "V2.14");
    // The little-endian key at 32 masks the value at 34, which must come out as 0x4800, the end
    // given in the comment above when no --end is passed.
    const uint16_t key = static_cast<uint16_t>(f[32] | (f[33] << 8));
    EXPECT_EQ((f[34] | (f[35] << 8)) ^ key, 0x4800);
    uint32_t sum = 0;
    // The checksum adds every byte except those at 8 and 9 and the last four, which hold the sum
    // little-endian.
    for (size_t i = 0; i + 4 < f.size(); ++i)
        if (i != 8 && i != 9) sum += f[i];
    const size_t at = f.size() - 4;
    EXPECT_EQ(sum, f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) | (static_cast<uint32_t>(f[at + 3]) << 24));

    SimProcess tooFar({"make-firmware", file.string(), "--version", "V2.14", "--end", "0xA000"});
    // An end of 0xA000 is refused, as is a run without --version, both with status 2.
    EXPECT_EQ(tooFar.Wait(), 2);
    SimProcess noVersion({"make-firmware", file.string()});
    EXPECT_EQ(noVersion.Wait(), 2);
}

}  // namespace
