#pragma once
// Channels pinned to ports by stable names (the settings ports/channel1 to
// ports/channel4): /dev/serial/by-path/... names the physical USB socket,
// /dev/serial/by-id/... the unit's own serial number. A pinned channel takes
// only its port and stays OFFLINE while that port is absent; the channels
// without a pin take the other ports in the order they are listed.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "protocol/ChannelNumber.h"

namespace app {

struct PortPins {
    std::array<std::string, protocol::kChannelCount> names;  // empty: not pinned

    bool Any() const;
    const std::string& Of(protocol::ChannelNumber n) const { return names[n.Index()]; }
    // The channel pinned to the name, if any.
    std::optional<protocol::ChannelNumber> ChannelOf(const std::string& name) const;
};

PortPins PinsFrom(const Settings& settings);

// What a channel is bound to: the name it is known by (the pin, or the
// listed port) and the terminal that is opened for it.
struct PortBinding {
    std::string name;
    std::string device;
};

// The terminal a name leads to now; empty when it leads to none.
using ResolvePort = std::function<std::string(const std::string&)>;

// Binds each pinned channel to its pin when the pin leads to a terminal, and
// the channels without a pin, lowest first, to the listed ports in their
// order, leaving out a port that a pin leads to.
std::array<std::optional<PortBinding>, protocol::kChannelCount> AssignPorts(const PortPins& pins,
                                                                            const std::vector<std::string>& listed,
                                                                            const ResolvePort& resolve);

}  // namespace app
