#pragma once
// Where the main form's channels get their ports from. There is no default:
// the window names the machine's ports, tests name their own, so nothing
// opens a device that its caller did not choose.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/EventQueue.h"
#include "protocol/ChannelNumber.h"
#include "serial/Port.h"
#include "serial/PortDiscovery.h"

namespace app {

struct PortSource {
    // Makes the port component of a channel (PortComm1..4).
    std::function<std::unique_ptr<serial::Port>(protocol::ChannelNumber)> MakePort;
    // The free ports to bind, sorted as text (the port scan).
    std::function<std::vector<std::string>()> ListPorts;
    // Why a scan may have found nothing, for the log; empty when there is
    // nothing to say. Optional.
    std::function<std::string()> NoPortHint = nullptr;
    // The ports there now, sorted as text, found by looking only: nothing is
    // opened (the hot-plug watch asks a few times a second). Optional:
    // without it, or when it gives nothing, no port is watched.
    std::function<std::optional<std::vector<std::string>>()> PresentPorts = nullptr;
    // The terminal a name (a pin, a listed port) leads to now, links
    // followed; empty when it leads to none. Optional: without it a name is
    // its own terminal.
    std::function<std::string(const std::string&)> Resolve = nullptr;
    // The ports the last ListPorts left out because another program holds
    // them, with who holds them. Optional.
    std::function<std::vector<serial::HeldPort>()> HeldPorts = nullptr;
    // True when the port opens now and nobody holds it (opens it and closes
    // it again at once). Optional: without it a held port is not retried.
    std::function<bool(const std::string&)> Free = nullptr;
};

// Programmer ports on the machine's USB virtual serial ports.
PortSource UsbSerialPorts(kit::EventQueue& events);

// Programmer ports on the paths a glob matches (--ports, ROMBEX_PORTS, the
// simulator's links). Throws std::invalid_argument for an empty pattern,
// which would mean the machine's ports.
PortSource PortsMatching(kit::EventQueue& events, const std::string& pattern);

}  // namespace app
