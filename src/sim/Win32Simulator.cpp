// The simulated units serve pseudo-terminals, which Windows does not have:
// on Windows the simulator can be built against but not started, and demo
// mode says so. The units themselves (sim::Unit) are the same everywhere.
#include <stdexcept>

#include "sim/PtyEndpoint.h"
#include "sim/Simulator.h"

namespace sim {

Simulator::Simulator(SimulatorOptions options) : options_(std::move(options)) {}

Simulator::~Simulator() { Stop(); }

void Simulator::Start() {
    throw std::runtime_error("the simulated units need pseudo-terminals: run the simulator on Linux");
}

void Simulator::Stop() {}

// Never made on Windows; the lines' destructor needs it all the same.
PtyEndpoint::~PtyEndpoint() = default;

}  // namespace sim
