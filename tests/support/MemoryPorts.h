#pragma once
// Port sources for main forms under test: in-memory ports on every channel,
// and a port scan that finds exactly the names the test gives.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/PortSource.h"
#include "support/MemoryPort.h"

namespace testing_support {

// The channels' ports are MemoryPorts, recorded in `ports` (channel 1 at
// index 0); the scan finds `names`.
inline app::PortSource MemoryPorts(std::array<MemoryPort*, 4>& ports, std::vector<std::string> names = {}) {
    app::PortSource source;
    source.MakePort = [&ports](protocol::ChannelNumber n) {
        auto port = std::make_unique<MemoryPort>();
        ports[n.Index()] = port.get();
        return port;
    };
    source.ListPorts = [names] { return names; };
    return source;
}

// In-memory ports nobody looks at, and a scan that finds nothing.
inline app::PortSource NoPorts() {
    app::PortSource source;
    source.MakePort = [](protocol::ChannelNumber) { return std::make_unique<MemoryPort>(); };
    source.ListPorts = [] { return std::vector<std::string>{}; };
    return source;
}

}  // namespace testing_support
