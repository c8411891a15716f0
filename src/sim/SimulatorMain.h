#pragma once
// The simulator executable: serves units until it is ended, or writes a
// firmware file (make-firmware).
#include "sim/CommandLine.h"

namespace sim {

int SimulatorMain(int argc, const char* const* argv);

// Serves the units the command line asks for until the simulator is ended;
// the exit status. Pseudo-terminals only: on Windows it says so.
int ServeUnits(const CommandLine& c);

}  // namespace sim
