#include "app/PortSource.h"

#include <grp.h>
#include <unistd.h>

#include <stdexcept>

#include "serial/PortDiscovery.h"
#include "serial/ProgrammerPort.h"

namespace app {

namespace {

PortSource ProgrammerPorts(kit::EventQueue& events, const std::string& pattern) {
    PortSource source;
    source.MakePort = [&events](protocol::ChannelNumber) -> std::unique_ptr<serial::Port> {
        return serial::MakeProgrammerPort(events);
    };
    source.ListPorts = [pattern] {
        serial::PortScanOptions options;
        options.pattern = pattern;
        return serial::ListFreePorts(options);
    };
    return source;
}

}  // namespace

namespace {

// The serial devices belong to the group dialout: a user outside it sees
// no port at all.
std::string DialoutHint() {
    if (::geteuid() == 0) return {};
    const group* dialout = ::getgrnam("dialout");
    if (!dialout) return {};
    const int count = ::getgroups(0, nullptr);
    if (count < 0) return {};
    std::vector<gid_t> groups(static_cast<size_t>(count) + 1);
    const int n = ::getgroups(count, groups.data());
    groups.resize(n < 0 ? 0 : static_cast<size_t>(n));
    groups.push_back(::getegid());
    for (gid_t g : groups)
        if (g == dialout->gr_gid) return {};
    return "No serial port found: this user is not in the group dialout, which the serial ports belong to "
           "(sudo usermod -aG dialout $USER, then log in again).";
}

}  // namespace

PortSource UsbSerialPorts(kit::EventQueue& events) {
    PortSource source = ProgrammerPorts(events, "");
    source.NoPortHint = DialoutHint;
    return source;
}

PortSource PortsMatching(kit::EventQueue& events, const std::string& pattern) {
    if (pattern.empty()) throw std::invalid_argument("an empty port pattern would scan the machine's serial ports");
    return ProgrammerPorts(events, pattern);
}

}  // namespace app
