#pragma once
// The window settings a command line may tick before it runs a window
// command: read protection and the serial scheme. Options: --rop;
// --serial-start N[,N,N,N] or --serial-list FILE [--serial-secret], with
// --serial-address ADDR [--serial-step N] [--serial-last N]
// [--serial-series NAME] [--serial-plant] [--big-endian]; --serial-force.
//
// One --serial-start N is one counter every channel draws from; four
// (A,B,C,D) are four streams, one per channel. Every number must fit its
// field (the step 1..65535, the others 32 bits): nothing is cut to fit.
#include <cstdint>

#include "cli/Args.h"
#include "ledger/Scheme.h"

namespace app {
class MainForm;
}

namespace cli {

// The option specs, for a command's own table.
inline constexpr OptionSpec kSettingOptionSpecs[] = {
    {"rop"},           {"serial-start", true},  {"serial-address", true}, {"serial-step", true},
    {"big-endian"},    {"serial-series", true}, {"serial-last", true},    {"serial-list", true},
    {"serial-secret"}, {"serial-plant"},        {"serial-force"},
};
// The serial scheme's options, which --job and --project refuse beside
// them (the job carries its own); --serial-force goes with either.
inline constexpr const char* kSerialOptionNames[] = {
    "serial-start", "serial-address", "serial-step",   "big-endian",   "serial-series",
    "serial-last",  "serial-list",    "serial-secret", "serial-plant",
};

struct SettingOptions {
    bool rop = false;
    bool serial = false;  // a scheme was given: scheme.On
    // The scheme; its series empty when --serial-series names none (the
    // job's name is taken).
    ledger::Scheme scheme;
    // --serial-force: the engineer confirms an overlap with another
    // series, or a series run with another address, step or order.
    bool force = false;
};

// Throws UsageError for a bad or out-of-range number, options that need
// --serial-start (or --serial-list) and --serial-address without them, both
// --serial-start and --serial-list, and a scheme ledger::SchemeError
// refuses (equal starts, step 0, a last number before a start).
SettingOptions ParseSettingOptions(const Args& args);

// Ticks the options in the window's controls and applies the scheme.
void ApplySettingOptions(app::MainForm& form, const SettingOptions& options);

}  // namespace cli
