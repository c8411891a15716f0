/*
 * Entry point of the simulator executable: parses the command line, then prints usage or the
 * program version, writes a sample firmware file, or serves units.
 */
#include "sim/SimulatorMain.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "firmware/FirmwareWriter.h"
#include "kit/Version.h"
#include "sim/SampleFirmware.h"

namespace sim {

namespace {

// Exit status 1 when the file cannot be saved, 2 when the firmware cannot be built from the given
// version and end.
int MakeFirmware(const CommandLine& c) {
    try {
        const auto bytes = firmware::BuildFirmwareFile(MakeSampleFirmware(c.firmwareVersion, c.firmwareEnd));
        const std::string error = firmware::SaveFirmwareFile(c.firmwarePath, bytes);
        if (!error.empty()) {
            std::cerr << "rombexzoz-sim: " << error << "\n";
            return 1;
        }
    } catch (const std::invalid_argument& e) {
        std::cerr << "rombexzoz-sim: make-firmware: " << e.what() << "\n";
        return 2;
    }
    return 0;
}

}  // namespace

int SimulatorMain(int argc, const char* const* argv) {
    CommandLine c;
    try {
        // A bad command line prints its reason and exits with status 2.
        c = ParseCommandLine(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << "rombexzoz-sim: " << e.what() << "\n";
        return 2;
    }
    switch (c.mode) {
        case CommandLine::Mode::Help: std::fputs(UsageText().c_str(), stdout); return 0;
        case CommandLine::Mode::ProgramVersion: std::puts(kit::VersionText("rombexzoz-sim").c_str()); return 0;
        case CommandLine::Mode::MakeFirmware: return MakeFirmware(c);
        case CommandLine::Mode::Serve: return ServeUnits(c);
    }
    // Reached only for a mode value outside the listed ones.
    return 1;
}

}  // namespace sim
