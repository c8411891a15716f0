#pragma once
// Runs the rombexzoz-cli executable beside the test binary and collects
// what it printed and its exit status.
#include <string>
#include <vector>

namespace cli_test {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<std::string> OutLines() const;
};

CliRun RunCli(const std::vector<std::string>& args);

}  // namespace cli_test
