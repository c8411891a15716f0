/*
 * Starts the program as a child process and returns what it printed and how it ended. Standard
 * output and standard error go to unlinked temporary files, and standard input comes from
 * /dev/null. The parent polls every 10 ms until the child exits, killing it at the deadline or at
 * killAfter, then rewinds and reads both files. The status is the program's own exit code, or 128
 * plus the signal number when it was killed, so either kill reads as 137. CliBeside finds the
 * program in the test binary's folder through /proc/self/exe.
 */
#include "RunCli.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace cli_test {

namespace {

// Far beyond any command of the tests, even under a sanitizer on a busy machine.
constexpr std::chrono::seconds kCliDeadline{300};

// Reads until end of file; a read error (-1) also ends the loop, keeping whatever was read before
// it.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
}

}  // namespace

// std::getline splits on '\n', so output ending in a newline gives no empty last line.
std::vector<std::string> CliRun::OutLines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string CliBeside() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "rombexzoz-cli").string();
}

CliRun RunCli(const std::vector<std::string>& args, const std::string& executable,
              std::optional<std::chrono::milliseconds> killAfter) {
    const std::string exe = executable.empty() ? CliBeside() : executable;
    // mkstemp replaces the XXXXXX in place. Unlinking the names at once leaves the open
    // descriptors usable, and the files disappear when the last one closes.
    char outName[] = "/tmp/rombexzoz-cli-out-XXXXXX";
    char errName[] = "/tmp/rombexzoz-cli-err-XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    if (outFd < 0 || errFd < 0) throw std::runtime_error("cannot create capture files");
    unlink(outName);
    unlink(errName);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, 1);
        dup2(errFd, 2);
        const int nullFd = open("/dev/null", O_RDONLY);
        dup2(nullFd, 0);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // Reached only when execv fails; the test then sees status 127. _exit skips the atexit
        // handlers the child inherited from the test binary.
        _exit(127);
    }
    CliRun run;
    int status = 0;
    // A command that never ends fails its test instead of holding the suite.
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + kCliDeadline;
    bool killed = false, cut = false;
    // WNOHANG returns 0 while the child still runs, which lets each pass check both kill times.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (!killed && std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            killed = true;
        }
        if (killAfter && !cut && std::chrono::steady_clock::now() >= started + *killAfter) {
            kill(pid, SIGKILL);
            cut = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The child's descriptors share one file offset with these, which its writes left at the end,
    // so both must be rewound before reading.
    lseek(outFd, 0, SEEK_SET);
    lseek(errFd, 0, SEEK_SET);
    run.out = ReadAll(outFd);
    run.err = ReadAll(errFd);
    close(outFd);
    close(errFd);
    // Only the deadline kill is noted here; a killAfter cut shows only in the status.
    if (killed) run.err += "\n(killed: still running after " + std::to_string(kCliDeadline.count()) + " s)\n";
    return run;
}

}  // namespace cli_test
