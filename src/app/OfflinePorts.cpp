/*
 * Builds a port source whose channels all get programmer ports and whose port scan always finds
 * nothing.
 */
#include "app/OfflinePorts.h"

#include "serial/ProgrammerPort.h"

namespace app {

PortSource OfflinePorts(kit::EventQueue& events) {
    PortSource source;
    // Captures the queue by reference, so it must outlive the returned source.
    source.MakePort = [&events](protocol::ChannelNumber) -> std::unique_ptr<serial::Port> {
        return serial::MakeProgrammerPort(events);
    };
    source.ListPorts = [] { return std::vector<std::string>{}; };
    return source;
}

}  // namespace app
