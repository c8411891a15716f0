// Started without any display, the program says so in one line and exits 2
// instead of aborting inside the toolkit.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(NoDisplay, OneLineAndExitStatusTwo) {
    // Looks for the program beside the test binary, found through /proc/self/exe, so the test
    // works from whichever build folder it runs in, and skips rather than fails when that program
    // was not built.
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "rombexzoz";
    if (!fs::exists(program)) GTEST_SKIP() << "rombexzoz is not built";
    int err[2];
    // O_CLOEXEC closes both pipe ends in the child at execve; only the dup2 copy on stderr, which
    // lacks that flag, keeps the write end open in the program.
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    std::string path = program.string();
    std::string ports = "--ports";
    std::string none = "/nonexistent/*";
    char* argv[] = {path.data(), ports.data(), none.data(), nullptr};
    char home[] = "HOME=/nonexistent";
    // The environment holds HOME alone, so no display variable reaches the program whatever the
    // test runner has set.
    char* envp[] = {home, nullptr};  // no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], STDERR_FILENO);
        execve(argv[0], argv, envp);
        // Reached only if execve fails; _exit leaves the forked copy without running the test
        // framework's exit handlers.
        _exit(127);
    }
    // The parent must drop its write end, or the read loop below would never see end of file.
    close(err[1]);
    std::string text;
    char chunk[256];
    for (ssize_t n; (n = read(err[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    // The first newline must be the last character, so the output is exactly one line.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_NE(text.find("no display found"), std::string::npos) << text;
    EXPECT_NE(text.find("xvfb-run"), std::string::npos);
    EXPECT_NE(text.find("QT_QPA_PLATFORM=offscreen"), std::string::npos);
}

}  // namespace
