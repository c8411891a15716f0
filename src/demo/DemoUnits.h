#pragma once
// Demo mode: four simulated programmer units in this process, with a
// firmware file of their version in their own temporary folder (never
// beside the program, where a real unit's upgrade would find it). The units are on
// fresh pseudo-terminals, which the program opens as serial ports, or (on
// Windows, which has none) wired straight to in-process ports. The units
// live exactly as long as this object; ending it removes their links and
// their folder.
#include <filesystem>
#include <memory>
#include <string>

#include "app/PortSource.h"
#include "kit/EventQueue.h"
#include "sim/InProcessUnits.h"
#include "sim/Simulator.h"

namespace demo {

constexpr int kDemoUnitCount = 4;

enum class DemoTransport {
    PseudoTerminals,  // the simulator's ports, opened as the machine's serial ports
    InProcess,        // InProcessPort on sim::InProcessUnits
};
// Pseudo-terminals where the system has them, else in process.
DemoTransport DefaultDemoTransport();

class DemoUnits {
public:
    // programFolder is the program's folder (the firmware file is not
    // written there). Throws std::runtime_error when the units cannot be started.
    explicit DemoUnits(const std::string& programFolder, DemoTransport transport = DefaultDemoTransport());
    ~DemoUnits();
    DemoUnits(const DemoUnits&) = delete;
    DemoUnits& operator=(const DemoUnits&) = delete;

    // The ports the form gets: the units' and nothing else.
    app::PortSource Ports(kit::EventQueue& events);
    // The glob that makes the port scan find the units' pseudo-terminals
    // and nothing else; empty in process.
    std::string PortPattern() const;
    // Empty when the firmware file is in place; otherwise why it could not
    // be written (the program then reports the file missing, as usual).
    const std::string& FirmwareProblem() const { return firmwareProblem_; }
    // The folder holding the units' firmware file, with a trailing
    // separator (MainFormEnv::demoFirmwareFolder); empty when there is none.
    std::string FirmwareFolder() const;
    // The units on pseudo-terminals; null in process.
    sim::Simulator* Units() { return simulator_.get(); }
    // The units in process; null on pseudo-terminals.
    sim::InProcessUnits* InProcess() { return inProcess_.get(); }

private:
    std::unique_ptr<sim::Simulator> simulator_;
    std::unique_ptr<sim::InProcessUnits> inProcess_;
    std::string firmwareProblem_;
    std::filesystem::path firmwareFolder_;
    bool ownFolder_ = false;  // made here (in process), removed here
};

}  // namespace demo
