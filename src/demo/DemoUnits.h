#pragma once
// Demo mode: four simulated programmer units in this process, on fresh
// pseudo-terminals, with a firmware file of their version beside the
// executable. The units live exactly as long as this object; ending it
// removes their links and their folder.
#include <string>

#include "sim/Simulator.h"

namespace demo {

constexpr int kDemoUnitCount = 4;

class DemoUnits {
public:
    // programFolder is where the program looks for its firmware file.
    // Throws std::runtime_error when the units cannot be started.
    explicit DemoUnits(const std::string& programFolder);
    ~DemoUnits();
    DemoUnits(const DemoUnits&) = delete;
    DemoUnits& operator=(const DemoUnits&) = delete;

    // The glob that makes the port scan find the units and nothing else.
    std::string PortPattern() const;
    // Empty when the firmware file is in place; otherwise why it could not
    // be written (the program then reports the file missing, as usual).
    const std::string& FirmwareProblem() const { return firmwareProblem_; }
    sim::Simulator& Units() { return simulator_; }

private:
    sim::Simulator simulator_;
    std::string firmwareProblem_;
};

}  // namespace demo
