/*
 * Reads the arguments after the program name in one pass and fills an AppOptions, stopping at the
 * first error it records. An argument is either `--name=value` or a bare name; the three valued
 * options take the following argument when no `=` is given. After the pass, `--demo` clears the
 * port pattern and refuses an explicit `--ports`. AppUsage returns the matching help text.
 */
#include "app/AppOptions.h"

#include "kit/IntText.h"

namespace app {

namespace {

// Longest screenshot delay accepted: one hour.
constexpr int64_t kMaxScreenshotDelayMs = 3600 * 1000;

}  // namespace

AppOptionsResult ParseAppOptions(const std::vector<std::string>& args, const char* portsVariable) {
    AppOptionsResult result;
    AppOptions& o = result.options;
    // The caller's pattern is only a default: a later `--ports` overwrites it.
    if (portsVariable) o.portPattern = portsVariable;
    bool portsGiven = false;

    // Branches that record an error without `break` still end the loop here, at the next check of
    // result.ok().
    for (size_t i = 0; i < args.size() && result.ok(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Only arguments beginning with `--` are split at the first `=`, so `--ports=/dev/ttyS*`
        // gives name `--ports` and value `/dev/ttyS*`, while `-h=x` stays whole and ends as an
        // unknown option.
        if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        // A valued option without `=` consumes the next argument whatever it looks like: `--ports
        // --demo` makes `--demo` the pattern.
        const bool takesValue = name == "--ports" || name == "--screenshot" || name == "--screenshot-delay";
        if (takesValue && !hasValue) {
            if (i + 1 >= args.size()) {
                result.error = "option " + name + " needs a value";
                break;
            }
            value = args[++i];
        } else if (!takesValue && hasValue) {
            result.error = "option " + name + " takes no value";
            break;
        }

        if (name == "--ports") {
            // The empty value is still stored; the loop ends at its next check.
            if (value.empty()) result.error = "option --ports needs a pattern";
            o.portPattern = value;
            portsGiven = true;
        } else if (name == "--screenshot") {
            if (value.empty()) result.error = "option --screenshot needs a file name";
            o.screenshotFile = value;
        } else if (name == "--screenshot-delay") {
            const auto ms = kit::TryStrToInt64(value);
            // Accepts 0 to 3600000; `-5`, `abc` and `3600001` are all refused, so the cast to int
            // below cannot overflow.
            if (!ms || *ms < 0 || *ms > kMaxScreenshotDelayMs)
                result.error =
                    "'" + value + "' is not a delay in milliseconds (0.." + std::to_string(kMaxScreenshotDelayMs) + ")";
            else
                o.screenshotDelayMs = static_cast<int>(*ms);
        } else if (name == "--demo") {
            o.demo = true;
        } else if (name == "--production") {
            o.production = true;
        } else if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--version") {
            o.version = true;
        } else {
            // The message quotes the whole argument as typed, `=value` included.
            result.error = "unknown option '" + args[i] + "'";
        }
    }
    // The demo's units are the only ports it scans.
    if (result.ok() && o.demo) {
        // Only an explicit `--ports` conflicts; a pattern from portsVariable is dropped without an
        // error. The pattern is cleared even when the error is set.
        if (portsGiven) result.error = "options --demo and --ports exclude each other";
        o.portPattern.clear();
    }
    return result;
}

std::string AppUsage(const std::string& program) {
    return "Usage: " + program +
           " [options]\n"
           "  --demo                  start four simulated programmer units and connect to them;\n"
           "                          writes RombexZOZ.RFW beside the program when none is there\n"
           "                          (not with --ports; ROMBEX_PORTS and the setting\n"
           "                          ports/pattern are ignored)\n"
           "  --ports PATTERN         scan the ports matching this glob instead of the USB serial\n"
           "                          ports (default: the ROMBEX_PORTS variable, else the\n"
           "                          setting ports/pattern)\n"
           "  --production            open the production view (large channel tiles, Start and\n"
           "                          Stop) beside the main window\n"
           "  --screenshot FILE       after start-up save the main window (with --production:\n"
           "                          the production view) as a PNG, close the\n"
           "                          window and exit; message boxes are printed to standard\n"
           "                          error and answered with their default button\n"
           "  --screenshot-delay MS   wait this long before the screenshot (default 500)\n"
           "  --version               print the version, build date and source revision\n"
           "  --help                  show this text\n";
}

}  // namespace app
