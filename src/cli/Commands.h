#pragma once
// The subcommands of rombexzoz-cli. Each takes the words after its name and
// returns the exit status (cli::ExitStatus); main ends the output with the
// result event (Output::Finish).
#include <iosfwd>
#include <span>
#include <string>

#include "app/Settings.h"
#include "cli/Output.h"

namespace cli {

struct CommandContext {
    std::ostream& out;
    std::ostream& err;
    std::string programFolder;          // the program folder (Log/, the firmware file), trailing separator
    std::string executableFolder = {};  // the executable's folder when known, trailing separator
    app::Settings settings = {};        // the settings files as read (app::LoadSettings)
    Output* output = nullptr;           // the command's output; main prints its result event last
    bool unlocked = false;              // --unlock-file unlocked a locked station for this invocation

    // The command's output, in JSON Lines when json.
    Output& Out(bool json) {
        output->SetJson(json);
        return *output;
    }
};

using CommandFunction = int (*)(std::span<const std::string> words, CommandContext& context);

struct CommandEntry {
    const char* name;
    const char* synopsis;  // usage lines, shown by --help
    CommandFunction run;
};

// The table main dispatches on.
std::span<const CommandEntry> Commands();

// The usage text of the whole program.
std::string Usage();
// The exit statuses, as --help and the README list them.
std::string ExitStatusTable();

int RunChips(std::span<const std::string> words, CommandContext& context);
int RunChip(std::span<const std::string> words, CommandContext& context);
int RunFirmware(std::span<const std::string> words, CommandContext& context);
int RunRun(std::span<const std::string> words, CommandContext& context);
int RunImage(std::span<const std::string> words, CommandContext& context);
int RunProject(std::span<const std::string> words, CommandContext& context);
int RunMonitor(std::span<const std::string> words, CommandContext& context);
int RunRecords(std::span<const std::string> words, CommandContext& context);
int RunPlant(std::span<const std::string> words, CommandContext& context);
int RunSettings(std::span<const std::string> words, CommandContext& context);
int RunSerials(std::span<const std::string> words, CommandContext& context);
class Args;
// `serials --plant`: the plant database's series (PlantSeriesCommand.cpp).
int RunPlantSerials(const Args& args, CommandContext& context);

}  // namespace cli
