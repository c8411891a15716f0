// rombexzoz-cli: the headless front-end for test stations and scripts.
#include <iostream>
#include <string>
#include <vector>

#include "app/ProgramFolder.h"
#include "app/Settings.h"
#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/StationLockGate.h"
#include "kit/System.h"
#include "kit/Version.h"

namespace {

// --json among the options (before a "--"): an error found before the
// command has read its options is reported in JSON as well.
bool AsksForJson(const std::vector<std::string>& words) {
    // The scan stops at "--", so a "--json" after it, which is a positional word, does not switch
    // the output to JSON.
    for (const auto& word : words) {
        if (word == "--") break;
        if (word == "--json") return true;
    }
    return false;
}

// Reports an error found before any command ran. The message goes through Output, in JSON if asked
// for, then the full usage text goes to stderr, and Finish gives the exit status.
int UsageError(const std::vector<std::string>& words, const std::string& message) {
    cli::Output output(std::cout, std::cerr, AsksForJson(words));
    output.Fail(cli::kExitUsage, message);
    std::cerr << '\n' << cli::Usage();
    return output.Finish(cli::kExitUsage);
}

}  // namespace

int main(int argc, char** argv) {
    kit::PrepareConsole();
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) return UsageError(words, "no command given");
    // Help and version are recognised only as the first word. A "--help" later on is handled per
    // command and shows that command's synopsis instead.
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
        std::vector<std::string> rest(words.begin() + 1, words.end());
        // A --help or -h anywhere among the command's words prints its synopsis before settings
        // are loaded or the lock is checked.
        for (const auto& word : rest)
            if (word == "--help" || word == "-h") {
                std::cout << "usage: " << command.synopsis << '\n';
                return cli::kExitOk;
            }
        const app::ProgramPlace place = app::ChooseProgramFolder(app::ExecutableFolder());
        cli::Output output(std::cout, std::cerr, AsksForJson(words));
        cli::CommandContext context{std::cout,           std::cerr, place.Folder, place.ExecutableFolder,
                                    app::LoadSettings(), &output};
        int status = cli::kExitFailed;
        try {
            // The lock check runs inside the try, so its UsageError for --unlock-file without a
            // file is reported like a command's own usage error, with the synopsis. It may take
            // the --unlock-file pair out of rest before command.run sees the words.
            const cli::LockDecision lock = cli::CheckStationLock(words[0], rest, context.settings);
            // Fail returns the status it is given, and Finish turns that status into the process
            // exit status.
            if (lock.status != 0) return output.Finish(output.Fail(lock.status, lock.message));
            context.unlocked = lock.unlocked;
            status = command.run(rest, context);
        } catch (const cli::UsageError& error) {
            status = output.Fail(cli::kExitUsage, error.what());
            std::cerr << "usage: " << command.synopsis << '\n';
        } catch (const std::exception& error) {
            status = output.Fail(cli::kExitFailed, error.what());
        }
        return output.Finish(status);
    }
    // Reached only when no command's name equals the first word.
    return UsageError(words, "unknown command '" + words[0] + "'");
}
