/*
 * Turns argv into a CommandLine of one of three shapes: a lone --version, the make-firmware
 * subcommand with its own options, or the serving options. Every problem is thrown as
 * std::invalid_argument with a message meant for the user. Serving options are gathered first and
 * applied after the loop, so device times come out the same whatever order the options were given
 * in. UsageText puts the fixed help together with the operation names and the control command
 * help.
 */
#include "sim/CommandLine.h"

#include <stdexcept>
#include <vector>

#include "kit/IntText.h"
#include "sim/ControlCommands.h"

namespace sim {

namespace {

// A cursor over the arguments that starts after the program name. value() takes the next argument
// as the value of an option, or throws when none is left.
class Arguments {
public:
    Arguments(int argc, const char* const* argv) : args_(argv + 1, argv + argc) {}
    bool done() const { return at_ >= args_.size(); }
    std::string next() { return args_[at_++]; }
    std::string value(const std::string& option) {
        if (done()) throw std::invalid_argument(option + " needs a value");
        return next();
    }

private:
    std::vector<std::string> args_;
    size_t at_ = 0;
};

constexpr int kMaxTurnaroundMs = 1000;

// Both bounds are inclusive. Example: "--units 0" against 1..kMaxUnits throws, and text that is
// not a number throws too.
int ParseNumber(const std::string& option, const std::string& text, int low, int high) {
    const auto v = kit::TryStrToInt(text);
    if (!v || *v < low || *v > high)
        throw std::invalid_argument(option + " needs a number from " + std::to_string(low) + " to " +
                                    std::to_string(high) + ", not '" + text + "'");
    return *v;
}

// Takes exactly one FILE that does not begin with "--". A second file, or an unknown option,
// throws. Here --version sets the firmware's version, and --end must lie between 0x2000 and
// kMaxFirmwareEnd.
CommandLine ParseMakeFirmware(Arguments& args) {
    CommandLine c;
    c.mode = CommandLine::Mode::MakeFirmware;
    while (!args.done()) {
        const std::string a = args.next();
        if (a == "--version")
            c.firmwareVersion = args.value(a);
        else if (a == "--end")
            c.firmwareEnd = static_cast<uint16_t>(ParseNumber(a, args.value(a), 0x2000, kMaxFirmwareEnd));
        else if (a.rfind("--", 0) == 0 || !c.firmwarePath.empty())
            throw std::invalid_argument("make-firmware: unexpected '" + a + "'");
        else
            c.firmwarePath = a;
    }
    if (c.firmwarePath.empty()) throw std::invalid_argument("make-firmware needs a FILE");
    if (c.firmwareVersion.empty()) throw std::invalid_argument("make-firmware needs --version VER");
    return c;
}

// Wraps a comma-separated list at blanks into lines of at most width.
std::string Indented(const std::string& text, size_t indent, size_t width) {
    std::string out;
    std::string line(indent, ' ');
    size_t at = 0;
    while (at < text.size()) {
        // Each line begins with indent spaces. A word moves to a new line only when the current
        // line already holds a word, so a word longer than width still gets a line to itself.
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (line.size() > indent && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.assign(indent, ' ');
        }
        line += (line.size() > indent ? " " : "") + word;
        at = end + 1;
    }
    return out + line + "\n";
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    Arguments args(argc, argv);
    // --version alone prints the program's version; with a value it sets the
    // units' firmware version.
    if (argc == 2 && std::string(argv[1]) == "--version") {
        CommandLine c;
        c.mode = CommandLine::Mode::ProgramVersion;
        return c;
    }
    // make-firmware is recognised only as the first argument.
    if (!args.done() && std::string(argv[1]) == "make-firmware") {
        args.next();
        return ParseMakeFirmware(args);
    }
    CommandLine c;
    // --line-rate is remembered, not applied at once, so the real-unit times always form the base
    // that --device-time then overrides. Example: "--device-time erase=50 --line-rate" gives the
    // real times with erase set to 50 ms.
    bool lineRate = false;
    std::vector<std::string> deviceTimes;
    while (!args.done()) {
        const std::string a = args.next();
        // Parsing goes on after --help, so a later bad option still throws.
        if (a == "--help" || a == "-h")
            c.mode = CommandLine::Mode::Help;
        else if (a == "--dir")
            c.options.dir = args.value(a);
        else if (a == "--units")
            c.options.units = ParseNumber(a, args.value(a), 1, kMaxUnits);
        else if (a == "--model")
            c.options.model = args.value(a);
        else if (a == "--version")
            c.options.version = args.value(a);
        else if (a == "--line-rate")
            lineRate = true;
        else if (a == "--device-time")
            deviceTimes.push_back(args.value(a));
        else if (a == "--turnaround")
            c.options.turnaround = std::chrono::milliseconds(ParseNumber(a, args.value(a), 0, kMaxTurnaroundMs));
        else if (a == "--control")
            c.controlPath = args.value(a);
        else if (a == "--quit-on-eof")
            c.quitOnEof = true;
        else
            throw std::invalid_argument("unknown option '" + a + "' (see --help)");
    }
    c.options.lineRate = lineRate;
    if (lineRate) c.options.times = DeviceTimes::RealUnit();
    for (const auto& spec : deviceTimes) {
        std::string why;
        if (!c.options.times.parse(spec, why)) throw std::invalid_argument("--device-time: " + why);
    }
    // The version may not be empty, and model and version joined by one blank must pass
    // IsIdentityText.
    if (c.options.version.empty() || !IsIdentityText(c.options.model + " " + c.options.version))
        throw std::invalid_argument("--model and --version must make a printable identity of at most 50 characters");
    return c;
}

// The operation list is wrapped with a 23-space indent at 79 columns, so it lines up under the
// option descriptions; the control commands' help follows at the end.
std::string UsageText() {
    return std::string(
               "Usage: rombexzoz-sim [options]\n"
               "       rombexzoz-sim make-firmware FILE --version VER [--end ADDR]\n"
               "\n"
               "Simulates Rombex200ZOZ programmer units, each on its own pseudo-terminal\n"
               "published as DIR/ttyRBX0, DIR/ttyRBX1, ... The first line of output is DIR;\n"
               "the simulator then serves until it is ended (quit, end of input with\n"
               "--quit-on-eof, SIGINT or SIGTERM) and removes its links when it ends.\n"
               "\n"
               "Options:\n"
               "  --dir DIR            publish the ports in DIR (made when missing; default:\n"
               "                       a fresh temporary folder, removed at the end)\n"
               "  --units N            number of units, 1 to 32 (default 4)\n"
               "  --model TEXT         model name in the identification reply (default\n"
               "                       Rombex200ZOZ)\n"
               "  --version VER        firmware version in the identification reply\n"
               "                       (default V2.14); --version alone prints the program's\n"
               "                       version, build date and source revision\n"
               "  --line-rate          pace every byte at 1,000,000 baud 8N2 (11 us a byte)\n"
               "                       in both directions, add a real unit's device times\n"
               "                       and wait the configured chip-in delay before a unit\n"
               "                       programs an inserted chip by itself\n"
               "  --device-time OP=MS  device time of one operation (repeatable), with or\n"
               "                       without --line-rate; OP is one of\n" +
               Indented(OperationNames(), 23, 79) +
               "  --turnaround MS      each unit listens again only MS ms after the last byte\n"
               "                       it sent (0 to 1000, default 0); what arrives sooner is\n"
               "                       lost, as a real unit that needs the pause loses it\n"
               "  --control FILE       read control commands from the FIFO FILE (made when\n"
               "                       missing, removed at the end) instead of standard input;\n"
               "                       a terminal on standard input is read only while the\n"
               "                       simulator is its foreground job (start it with & and\n"
               "                       it serves at once; fg to type commands)\n"
               "  --quit-on-eof        end when standard input reaches its end\n"
               "  --help               show this text\n"
               "\n"
               "make-firmware writes a valid firmware file (RombexZOZ.RFW layout) for version\n"
               "VER whose image covers unit addresses 0x2000 up to ADDR (default 0x4800, at\n"
               "most 0x9400); a unit upgraded with it reports VER afterwards.\n"
               "\n") +
           kControlHelp;
}

}  // namespace sim
