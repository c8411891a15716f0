#pragma once
// The command line of rombexzoz-cli: COMMAND [ARGS] [OPTIONS]. Every
// subcommand declares the options it takes; anything else is a usage error.
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// Exit statuses, the same for every subcommand.
enum ExitStatus : int {
    kExitOk = 0,      // every channel that started ended with success
    kExitFailed = 1,  // a channel failed or timed out, or a check failed
    kExitUsage = 2,   // usage or input error; nothing was sent
    kExitNoUnit = 3,  // no unit online and idle
    kExitLocked = 4,  // the station is locked and the command is one the lock refuses; nothing was sent
};

struct OptionSpec {
    const char* name;  // without the leading "--"
    bool takesValue = false;
    bool repeatable = false;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Args {
public:
    std::vector<std::string> positional;

    bool Has(const std::string& name) const;
    // The value of an option given once; empty when absent.
    std::string Value(const std::string& name) const;
    std::vector<std::string> Values(const std::string& name) const;

    void Add(std::string name, std::string value) { options_.push_back({std::move(name), std::move(value)}); }

private:
    struct Given {
        std::string name, value;
    };
    std::vector<Given> options_;
};

// Parses arguments after the command word. Accepts "--name value" and
// "--name=value"; "--" ends the options. Throws UsageError.
Args ParseArgs(std::span<const std::string> words, std::span<const OptionSpec> specs);

// The value of --chip NAME; empty when the option is absent. A name given
// empty is a usage error.
std::string ChipOption(const Args& args);

// An unsigned number as an operator types it (decimal, "0x" or "$" hex);
// throws UsageError naming the option.
uint32_t ParseNumberOption(const std::string& option, const std::string& text);

}  // namespace cli
