#include "cli/Commands.h"

#include <array>

namespace cli {

namespace {

constexpr std::array kCommands{
    CommandEntry{"chips", "rombexzoz-cli chips [--json]\n  lists the chip catalogue, one line per type", RunChips},
    CommandEntry{"chip",
                 "rombexzoz-cli chip NAME [--series INDEX] [--json]\n"
                 "  commits NAME in the chip selection (typed into its edit, with the series of INDEX\n"
                 "  selected) and prints the values the selection derives",
                 RunChip},
    CommandEntry{"firmware",
                 "rombexzoz-cli firmware info FILE [--json]\n"
                 "  checks a unit firmware file as the program reads it (exit 1 when invalid)",
                 RunFirmware},
    CommandEntry{"project",
                 "rombexzoz-cli project info FILE.PBK [--json]\n"
                 "  loads a project file as \"Load From Project File\" does and prints what it restored\n"
                 "  (exit 1 when the file is corrupt)\n"
                 "rombexzoz-cli project save OUT.PBK --chip NAME --image FILE [--product TEXT] [--json]\n"
                 "  chooses the chip, loads the object file and saves the set-up as a project file",
                 RunProject},
};

}  // namespace

std::span<const CommandEntry> Commands() { return kCommands; }

std::string Usage() {
    std::string text =
        "usage: rombexzoz-cli COMMAND [ARGS] [OPTIONS]\n"
        "       rombexzoz-cli COMMAND --help\n\ncommands:\n";
    for (const auto& command : kCommands) {
        text += "  ";
        for (const char* c = command.synopsis; *c; ++c) text += *c == '\n' ? std::string("\n  ") : std::string(1, *c);
        text += "\n";
    }
    text += "\nexit status: 0 success, 1 a channel or check failed, 2 usage or input error,\n"
            "3 no unit online and idle\n";
    return text;
}

}  // namespace cli
