// Windows has no pseudo-terminals to serve the units on: the simulator
// writes firmware files there, and the demo runs its units in process.
#include <iostream>

#include "sim/SimulatorMain.h"

namespace sim {

int ServeUnits(const CommandLine&) {
    std::cerr << "rombexzoz-sim: the simulated units need pseudo-terminals: serve them on Linux "
                 "(on Windows, 'rombexzoz --demo' runs simulated units inside the program)\n";
    return 1;
}

}  // namespace sim
