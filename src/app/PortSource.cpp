/*
 * Builds the PortSource the main form takes its ports from. Each function wraps the serial port
 * scan, probe or resolution, with the glob pattern fixed when the source is made.
 */
#include "app/PortSource.h"

#include <memory>
#include <stdexcept>

#include "serial/ProgrammerPort.h"

namespace app {

namespace {

PortSource ProgrammerPorts(kit::EventQueue& events, const std::string& pattern) {
    PortSource source;
    // The event queue is held by reference, so it has to outlive the returned source.
    source.MakePort = [&events](protocol::ChannelNumber) -> std::unique_ptr<serial::Port> {
        return serial::MakeProgrammerPort(events);
    };
    // ListPorts stores the held ports of its scan here, so HeldPorts gives the last scan's list,
    // which is empty before any scan.
    auto held = std::make_shared<std::vector<serial::HeldPort>>();
    source.ListPorts = [pattern, held] {
        serial::PortScanOptions options;
        options.pattern = pattern;
        serial::PortScan scan = serial::ScanPorts(options);
        *held = std::move(scan.held);
        return scan.free;
    };
    source.HeldPorts = [held] { return *held; };
    source.Free = [](const std::string& port) { return serial::ProbePortState(port) == serial::PortState::Free; };
    source.PresentPorts = [pattern] {
        serial::PortScanOptions options;
        options.pattern = pattern;
        return serial::PresentPorts(options);
    };
    source.Resolve = [](const std::string& name) { return serial::ResolveTerminal(name); };
    return source;
}

}  // namespace

PortSource UsbSerialPorts(kit::EventQueue& events) {
    PortSource source = ProgrammerPorts(events, "");
    source.NoPortHint = serial::NoPortHint;
    return source;
}

PortSource PortsMatching(kit::EventQueue& events, const std::string& pattern) {
    // An empty pattern is what UsbSerialPorts uses for the whole machine.
    if (pattern.empty()) throw std::invalid_argument("an empty port pattern would scan the machine's serial ports");
    return ProgrammerPorts(events, pattern);
}

}  // namespace app
