// rombexzoz-cli: the headless front-end for test stations and scripts.
#include <iostream>
#include <string>
#include <vector>

#include "app/ProgramFolder.h"
#include "app/Settings.h"
#include "cli/Args.h"
#include "cli/Commands.h"
#include "kit/System.h"
#include "kit/Version.h"

namespace {

int UsageError(const std::string& message) {
    std::cerr << "rombexzoz-cli: " << message << "\n\n" << cli::Usage();
    return cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    kit::PrepareConsole();
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) return UsageError("no command given");
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        std::cout << cli::Usage();
        return cli::kExitOk;
    }
    if (words[0] == "--version") {
        std::cout << kit::VersionText("rombexzoz-cli") << '\n';
        return cli::kExitOk;
    }
    for (const auto& command : cli::Commands()) {
        if (words[0] != command.name) continue;
        const std::span<const std::string> rest(words.data() + 1, words.size() - 1);
        for (const auto& word : rest)
            if (word == "--help" || word == "-h") {
                std::cout << "usage: " << command.synopsis << '\n';
                return cli::kExitOk;
            }
        const app::ProgramPlace place = app::ChooseProgramFolder(app::ExecutableFolder());
        cli::CommandContext context{std::cout, std::cerr, place.Folder, place.ExecutableFolder, app::LoadSettings()};
        try {
            return command.run(rest, context);
        } catch (const cli::UsageError& error) {
            std::cerr << "rombexzoz-cli: " << error.what() << "\nusage: " << command.synopsis << '\n';
            return cli::kExitUsage;
        } catch (const std::exception& error) {
            std::cerr << "rombexzoz-cli: " << error.what() << '\n';
            return cli::kExitFailed;
        }
    }
    return UsageError("unknown command '" + words[0] + "'");
}
