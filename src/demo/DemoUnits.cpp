#include "demo/DemoUnits.h"

#include <filesystem>

#include "app/MainForm.h"
#include "demo/DemoFirmware.h"
#include "demo/InProcessPort.h"

namespace demo {

namespace {

sim::SimulatorOptions DemoOptions() {
    sim::SimulatorOptions options;
    options.units = kDemoUnitCount;
    return options;  // a fresh temporary folder, the default model and version
}

// A folder name taken literally inside a glob.
std::string GlobLiteral(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

DemoUnits::DemoUnits(const std::string& programFolder, DemoTransport transport) {
    if (transport == DemoTransport::InProcess) {
        inProcess_ = std::make_unique<sim::InProcessUnits>(DemoOptions());
    } else {
        simulator_ = std::make_unique<sim::Simulator>(DemoOptions());
        simulator_->Start();
    }
    const std::string path = (std::filesystem::path(programFolder) / app::kFirmwareFileName).string();
    const FirmwareResult firmware = WriteFirmwareIfAbsent(path, sim::kDefaultVersion);
    if (firmware.outcome == FirmwareOutcome::Failed) firmwareProblem_ = firmware.error;
}

DemoUnits::~DemoUnits() {
    if (simulator_) simulator_->Stop();
}

app::PortSource DemoUnits::Ports(kit::EventQueue& events) {
    if (inProcess_) return InProcessPorts(events, *inProcess_);
    return app::PortsMatching(events, PortPattern());
}

std::string DemoUnits::PortPattern() const {
    if (!simulator_) return {};
    return GlobLiteral(simulator_->Dir().string()) + "/" + sim::kPortPrefix + "*";
}

}  // namespace demo
