// Hot-plug: units are connected as their ports appear and taken OFFLINE as
// soon as their ports go, without a new scan. The port folders are looked
// at (listed and stat'ed, never opened) on the 10 ms timer four times a
// second; only a port that has appeared since the last look is opened, so
// other serial devices of the station are left alone. A running channel
// keeps its port: a new unit takes a pinned channel's port or the first
// free channel without a pin.
#include <algorithm>

#include "app/MainForm.h"
#include "app/PortPins.h"
#include "protocol/Identification.h"

namespace app {

namespace {

constexpr int kSettleAfterOpenMs = 50;  // as the connect button: the unit sees the port open first

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool Free(const protocol::Channel& ch) { return !ch.PortOpen() && !ch.ChannelOnline && !ch.Op.ChannelBusy; }

}  // namespace

std::string MainForm::ResolvedPort(const std::string& name) const {
    return env_.ports.Resolve ? env_.ports.Resolve(name) : name;
}

std::optional<std::vector<std::string>> MainForm::PresentPortNames() const {
    if (!env_.ports.PresentPorts) return std::nullopt;
    std::optional<std::vector<std::string>> present = env_.ports.PresentPorts();
    if (!present) return std::nullopt;
    for (const std::string& pin : PinsFrom(env_.settings).names)
        if (!pin.empty() && !Contains(*present, pin) && !ResolvedPort(pin).empty()) present->push_back(pin);
    return present;
}

void MainForm::RememberPresentPorts() {
    watch_.ticks = 0;
    watch_.known = PresentPortNames();
    watch_.pending.clear();
}

void MainForm::ForgetPort(const std::string& name) {
    if (watch_.known) std::erase(*watch_.known, name);
}

void MainForm::OpenAndIdentify(protocol::Channel& ch, const std::string& name, const std::string& device) {
    ch.ChannelOnline = false;
    ch.PortName = name;
    serial::Port* port = ch.Port();
    if (!port) return;
    port->SetCommName(device);
    const bool onDelimiter = env_.settings.Bool(kReplyOnDelimiterKey);
    port->SetReplyOnDelimiter(onDelimiter);
    ch.Link.ReplyOnDelimiter = onDelimiter;
    port->OpenPort();
    env_.clock.SleepMs(kSettleAfterOpenMs);
    if (port->IsOpen()) protocol::SendIdentify(ch);
}

void MainForm::PortsChanged() { watch_.ticks = std::max(watch_.ticks, kWatchTicks - 1); }

void MainForm::WatchPorts() {
    if (!env_.ports.PresentPorts || !env_.settings.Bool("ports/watch")) return;
    if (++watch_.ticks < kWatchTicks) return;
    watch_.ticks = 0;
    const std::optional<std::vector<std::string>> present = PresentPortNames();
    if (!present) return;
    if (!watch_.known) {
        watch_.known = present;
        return;
    }
    // A unit whose port has gone is OFFLINE at once, as after its hang-up.
    for (protocol::Channel& ch : channels_)
        if (ch.PortOpen() && !Contains(*present, ch.PortName)) PortCommRequestHangup(ch.Number);
    for (const std::string& name : *present)
        if (!Contains(*watch_.known, name)) watch_.pending[name] = kOpenAttempts;
    watch_.known = present;
    for (auto it = watch_.pending.begin(); it != watch_.pending.end();) {
        const bool done = !Contains(*present, it->first) || AttachAppearedPort(it->first) || --it->second <= 0;
        it = done ? watch_.pending.erase(it) : std::next(it);
    }
    RetryHeldPorts(*present);
}

// A port another program held is opened once that program lets it go.
void MainForm::RetryHeldPorts(const std::vector<std::string>& present) {
    if (!env_.ports.Free) return;
    std::erase_if(watch_.held, [&](const std::string& name) {
        if (!Contains(present, name)) return true;
        if (!env_.ports.Free(name)) return false;
        AppendInfo(name + ": free again");
        std::erase_if(heldPorts_, [&name](const serial::HeldPort& held) { return held.port == name; });
        watch_.pending[name] = kOpenAttempts;
        return true;
    });
}

// True when the port is settled: bound now, or nothing is to be done with
// it (it belongs to a pin, no channel is free). False when it could not be
// opened this time.
bool MainForm::AttachAppearedPort(const std::string& name) {
    const PortPins pins = PinsFrom(env_.settings);
    const std::string device = ResolvedPort(name);
    for (const protocol::Channel& ch : channels_)
        if (ch.PortOpen() &&
            (ch.PortName == name || (!device.empty() && ResolvedPort(ch.Port()->CommName()) == device)))
            return true;  // already bound, under this name or another of the same terminal
    protocol::Channel* target = nullptr;
    if (const auto pinned = pins.ChannelOf(name)) {
        target = &Channel(*pinned);
        if (!Free(*target)) return true;
        if (device.empty()) return false;  // gone again since the look
    } else {
        for (const std::string& pin : pins.names)
            if (!pin.empty() && !device.empty() && ResolvedPort(pin) == device) return true;  // the pin's own port
        for (protocol::Channel& ch : channels_)
            if (pins.Of(ch.Number).empty() && Free(ch)) {
                target = &ch;
                break;
            }
        if (!target) {
            AppendInfo(name + ": no free channel for the unit");
            return true;
        }
    }
    AppendInfo("查找设备" + target->Number.Text() + "............");
    try {
        OpenAndIdentify(*target, name, pins.ChannelOf(name) ? device : name);
    } catch (const serial::ECommsError& error) {
        if (watch_.pending[name] <= 1) AppendInfo(error.what());
        return false;
    }
    target->Link.RxCount = 0;
    target->Progress = {};
    ProgressChanged(*target);
    if (Controls.Ports.ComboBoxCOM.indexOf(name) < 0) Controls.Ports.ComboBoxCOM.addItem(name);
    return true;
}

}  // namespace app
