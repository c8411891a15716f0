#include "demo/DemoUnits.h"

#include <filesystem>

#include "app/MainForm.h"
#include "demo/DemoFirmware.h"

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

DemoUnits::DemoUnits(const std::string& programFolder) : simulator_(DemoOptions()) {
    simulator_.Start();
    const std::string path = (std::filesystem::path(programFolder) / app::kFirmwareFileName).string();
    const FirmwareResult firmware = WriteFirmwareIfAbsent(path, sim::kDefaultVersion);
    if (firmware.outcome == FirmwareOutcome::Failed) firmwareProblem_ = firmware.error;
}

DemoUnits::~DemoUnits() { simulator_.Stop(); }

std::string DemoUnits::PortPattern() const {
    return GlobLiteral(simulator_.Dir().string()) + "/" + sim::kPortPrefix + "*";
}

}  // namespace demo
