#pragma once
// The window settings a command line may tick before it runs a window
// command: read protection and the serial numbers. Options: --rop,
// --serial-start N[,N,N,N] --serial-address ADDR [--serial-step N]
// [--big-endian].
#include <array>
#include <cstdint>

#include "cli/Args.h"

namespace app {
class MainForm;
}

namespace cli {

// The option specs, for a command's own table.
inline constexpr OptionSpec kSettingOptionSpecs[] = {
    {"rop"}, {"serial-start", true}, {"serial-address", true}, {"serial-step", true}, {"big-endian"},
};

struct SettingOptions {
    bool rop = false;
    bool serial = false;
    // One start value per channel: "A" gives A, A + step, A + 2 step, ...;
    // "A,B,C,D" gives each channel its own.
    std::array<uint32_t, 4> serialStarts{};
    uint32_t serialAddress = 0, serialStep = 1;
    bool bigEndian = false;
};

// Throws UsageError for a bad number, --serial-start without
// --serial-address (or the other way round), or --serial-step without them.
SettingOptions ParseSettingOptions(const Args& args);

// Ticks the options in the window's controls and types each channel's
// start value into its edit.
void ApplySettingOptions(app::MainForm& form, const SettingOptions& options);

}  // namespace cli
