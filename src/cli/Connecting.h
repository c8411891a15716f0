#pragma once
// The ports a connecting subcommand scans: the demo units' links, the glob
// of --ports, or the machine's USB serial ports.
#include <string>

#include "app/PortSource.h"
#include "demo/DemoUnits.h"
#include "kit/EventQueue.h"

namespace cli {

inline app::PortSource ChoosePorts(kit::EventQueue& events, const demo::DemoUnits* demoUnits,
                                   const std::string& pattern) {
    if (demoUnits) return app::PortsMatching(events, demoUnits->PortPattern());
    if (!pattern.empty()) return app::PortsMatching(events, pattern);
    return app::UsbSerialPorts(events);
}

}  // namespace cli
