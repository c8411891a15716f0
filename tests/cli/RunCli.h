#pragma once
// Runs the rombexzoz-cli executable beside the test binary and collects
// what it printed and its exit status.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace cli_test {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<std::string> OutLines() const;
};

// executable: another copy of the program (its own program folder); empty:
// the one beside the test binary.
// killAfter: the program is killed with SIGKILL after that time (a power
// cut), unless it ended before.
CliRun RunCli(const std::vector<std::string>& args, const std::string& executable = {},
              std::optional<std::chrono::milliseconds> killAfter = std::nullopt);
// The program beside the test binary.
std::string CliBeside();

}  // namespace cli_test
