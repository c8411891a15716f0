#pragma once
// The simulator executable's command line.
#include <cstdint>
#include <string>

#include "sim/Simulator.h"

namespace sim {

struct CommandLine {
    enum class Mode { Serve, MakeFirmware, Help, ProgramVersion };
    Mode mode = Mode::Serve;
    SimulatorOptions options;
    std::string controlPath;  // empty: standard input
    bool quitOnEof = false;
    // make-firmware
    std::string firmwarePath;
    std::string firmwareVersion;
    uint16_t firmwareEnd = kDefaultFirmwareEnd;
};

// Throws std::invalid_argument with a message for the user.
CommandLine ParseCommandLine(int argc, const char* const* argv);

std::string UsageText();

}  // namespace sim
