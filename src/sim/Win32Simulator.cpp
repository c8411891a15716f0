// The simulated units serve pseudo-terminals, which Windows does not have:
// on Windows the simulator can be built against but not started, and demo
// mode says so. The units themselves (sim::Unit) are the same everywhere.
#include <stdexcept>
#include <string>

#include "sim/PtyEndpoint.h"
#include "sim/Simulator.h"

namespace sim {

Simulator::Simulator(SimulatorOptions options) : options_(std::move(options)) {}

Simulator::~Simulator() { Stop(); }

void Simulator::Start() {
    throw std::runtime_error("the simulated units need pseudo-terminals: run the simulator on Linux");
}

void Simulator::Stop() {}

namespace {
const char* const kNotHere = "the simulated units need pseudo-terminals: run the simulator on Linux";
}

std::filesystem::path Simulator::PortPath(int unit) const {
    return dir_ / (std::string(kPortPrefix) + std::to_string(unit));
}

std::string Simulator::Insert(int, ChipKind) { return kNotHere; }
std::string Simulator::Remove(int) { return kNotHere; }
std::string Simulator::SetChip(int, ChipKind) { return kNotHere; }
std::string Simulator::SetVersion(int, const std::string&) { return kNotHere; }
std::string Simulator::SetModel(int, const std::string&) { return kNotHere; }
std::string Simulator::AddFault(int, const Fault&) { return kNotHere; }
std::string Simulator::Clear(int) { return kNotHere; }
std::string Simulator::Unplug(int) { return kNotHere; }
std::string Simulator::Plug(int) { return kNotHere; }
std::string Simulator::PressStart(int) { return kNotHere; }
std::optional<LineStatus> Simulator::Status(int) const { return std::nullopt; }
void Simulator::Inspect(int, const std::function<void(const Unit&)>&) const {}

// Never made on Windows; the lines' destructor needs it all the same.
PtyEndpoint::~PtyEndpoint() = default;

}  // namespace sim
