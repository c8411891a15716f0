#include "demo/DemoUnits.h"

#include <unistd.h>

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

// A fresh folder of the system's temporary folder, for the units in
// process (which have none of their own); empty when none could be made.
std::filesystem::path MakeOwnFolder() {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) return {};
    const std::string stem = "rombexzoz-demo-" + std::to_string(getpid()) + "-";
    for (int n = 0; n < 1000; ++n) {
        const std::filesystem::path folder = temporary / (stem + std::to_string(n));
        if (std::filesystem::create_directory(folder, error)) return folder;
    }
    return {};
}

}  // namespace

DemoUnits::DemoUnits(const std::string& /*programFolder*/, DemoTransport transport) {
    if (transport == DemoTransport::InProcess) {
        inProcess_ = std::make_unique<sim::InProcessUnits>(DemoOptions());
    } else {
        simulator_ = std::make_unique<sim::Simulator>(DemoOptions());
        simulator_->Start();
    }
    // The firmware file goes where only the demo looks: the units' folder
    // (removed with them), never the program folder a real unit's upgrade
    // reads.
    if (simulator_) {
        firmwareFolder_ = simulator_->Dir();
    } else {
        firmwareFolder_ = MakeOwnFolder();
        ownFolder_ = !firmwareFolder_.empty();
    }
    if (firmwareFolder_.empty()) {
        firmwareProblem_ = "no folder for the simulated units' firmware file";
        return;
    }
    const FirmwareResult firmware =
        WriteFirmwareIfAbsent((firmwareFolder_ / app::kFirmwareFileName).string(), sim::kDefaultVersion);
    if (firmware.outcome == FirmwareOutcome::Failed) firmwareProblem_ = firmware.error;
}

DemoUnits::~DemoUnits() {
    std::error_code ignored;
    if (!firmwareFolder_.empty()) std::filesystem::remove(firmwareFolder_ / app::kFirmwareFileName, ignored);
    if (ownFolder_) std::filesystem::remove(firmwareFolder_, ignored);
    if (simulator_) simulator_->Stop();
}

std::string DemoUnits::FirmwareFolder() const {
    if (firmwareFolder_.empty()) return {};
    return (firmwareFolder_ / "").string();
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
