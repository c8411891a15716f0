#pragma once
// Where the main form's channels get their ports from. There is no default:
// the window names the machine's ports, tests name their own, so nothing
// opens a device that its caller did not choose.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/EventQueue.h"
#include "protocol/ChannelNumber.h"
#include "serial/Port.h"

namespace app {

struct PortSource {
    // Makes the port component of a channel (PortComm1..4).
    std::function<std::unique_ptr<serial::Port>(protocol::ChannelNumber)> MakePort;
    // The free ports to bind, sorted as text (the port scan).
    std::function<std::vector<std::string>()> ListPorts;
    // Why a scan may have found nothing, for the log; empty when there is
    // nothing to say. Optional.
    std::function<std::string()> NoPortHint = nullptr;
};

// Programmer ports on the machine's USB virtual serial ports.
PortSource UsbSerialPorts(kit::EventQueue& events);

// Programmer ports on the paths a glob matches (--ports, ROMBEX_PORTS, the
// simulator's links). Throws std::invalid_argument for an empty pattern,
// which would mean the machine's ports.
PortSource PortsMatching(kit::EventQueue& events, const std::string& pattern);

}  // namespace app
