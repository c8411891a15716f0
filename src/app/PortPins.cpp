/*
 * Reads each channel's port pin from the settings and binds channels to ports. Pinned channels go
 * first, to the terminal their pin resolves to. The unpinned channels follow, lowest first, taking
 * the listed ports in order.
 */
#include "app/PortPins.h"

#include <algorithm>

namespace app {

bool PortPins::Any() const {
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return !name.empty(); });
}

std::optional<protocol::ChannelNumber> PortPins::ChannelOf(const std::string& name) const {
    if (name.empty()) return std::nullopt;
    for (protocol::ChannelNumber n : protocol::kAllChannels)
        if (Of(n) == name) return n;
    return std::nullopt;
}

PortPins PinsFrom(const Settings& settings) {
    PortPins pins;
    for (protocol::ChannelNumber n : protocol::kAllChannels)
        pins.names[n.Index()] = settings.Text("ports/channel" + n.Text());
    return pins;
}

std::array<std::optional<PortBinding>, protocol::kChannelCount> AssignPorts(const PortPins& pins,
                                                                            const std::vector<std::string>& listed,
                                                                            const ResolvePort& resolve) {
    std::array<std::optional<PortBinding>, protocol::kChannelCount> bound;
    std::vector<std::string> pinnedDevices;
    for (protocol::ChannelNumber n : protocol::kAllChannels) {
        if (pins.Of(n).empty()) continue;
        const std::string device = resolve(pins.Of(n));
        // A pin that leads to no terminal leaves its channel unbound instead of letting it take
        // another port.
        if (device.empty()) continue;
        bound[n.Index()] = PortBinding{pins.Of(n), device};
        pinnedDevices.push_back(device);
    }
    // One iterator runs over all unpinned channels, so each listed port is bound at most once.
    auto next = listed.begin();
    for (protocol::ChannelNumber n : protocol::kAllChannels) {
        if (!pins.Of(n).empty()) continue;
        const auto pinnedPort = [&](const std::string& name) {
            if (pins.ChannelOf(name)) return true;
            if (pinnedDevices.empty()) return false;
            const std::string device = resolve(name);
            return std::find(pinnedDevices.begin(), pinnedDevices.end(), device) != pinnedDevices.end();
        };
        while (next != listed.end() && pinnedPort(*next)) ++next;
        if (next == listed.end()) break;
        bound[n.Index()] = PortBinding{*next, *next};
        ++next;
    }
    return bound;
}

}  // namespace app
