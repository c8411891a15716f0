#pragma once
// The program's command-line options, parsed without any toolkit so that the
// rules can be tested headless.
#include <string>
#include <vector>

namespace app {

inline constexpr int kDefaultScreenshotDelayMs = 500;

struct AppOptions {
    std::string portPattern;     // --ports, else ROMBEX_PORTS or the settings; empty with --demo
    std::string screenshotFile;  // --screenshot; empty: normal interactive run
    int screenshotDelayMs = kDefaultScreenshotDelayMs;
    bool demo = false;
    bool production = false;  // --production: the production view opens beside the main window
    bool help = false;
    bool version = false;  // --version: print the version and exit
};

struct AppOptionsResult {
    AppOptions options;
    std::string error;  // empty when the arguments were understood
    bool ok() const { return error.empty(); }
};

// args are the arguments after the program name. portsVariable is the
// pattern without --ports (DefaultPortPattern: a non-empty ROMBEX_PORTS, else
// the setting ports/pattern; nullptr or empty: none); --ports takes
// precedence over it, --demo ignores it and refuses --ports.
AppOptionsResult ParseAppOptions(const std::vector<std::string>& args, const char* portsVariable = nullptr);

// The usage text printed for --help and after a bad option.
std::string AppUsage(const std::string& program);

}  // namespace app
