// Port discovery and the binding of the found ports to channels 1..4.
#include <algorithm>
#include <cstdio>

#include "app/MainForm.h"
#include "app/PortPins.h"

namespace app {

namespace {

constexpr const char* kNoPortFound = "无可用的串口";

// Every press of either button returns all four channels to unbound first.
void ResetChannels(MainForm& form, bool clearOnline) {
    form.Controls.Ports.ComboBoxCOM.clearItems();
    for (protocol::Channel& ch : form.AllChannels()) {
        ch.Link.RxCount = 0;
        ch.Op.ChannelBusy = false;
        if (clearOnline) ch.ChannelOnline = false;
        form.GaugeOf(ch.Number).setEnabled(false);
        ch.Progress.Position = 0;
        ch.Progress.Failed = false;
        form.ProgressChanged(ch);
        if (ch.PortOpen()) ch.ClosePort();
    }
    form.ScanPorts();
}

}  // namespace

void MainForm::ScanPorts() {
    for (const std::string& name : env_.ports.ListPorts()) Controls.Ports.ComboBoxCOM.addItem(name);
    // A port another program holds is named with its holder (once while
    // the same program holds it), and tried again when it is free.
    std::vector<serial::HeldPort> held =
        env_.ports.HeldPorts ? env_.ports.HeldPorts() : std::vector<serial::HeldPort>{};
    watch_.held.clear();
    for (const serial::HeldPort& port : held) {
        const bool told = std::any_of(heldPorts_.begin(), heldPorts_.end(), [&port](const serial::HeldPort& before) {
            return before.port == port.port && before.holder == port.holder;
        });
        if (!told) AppendInfo(port.port + ": in use by " + port.holder);
        watch_.held.push_back(port.port);
    }
    heldPorts_ = std::move(held);
    const auto& items = Controls.Ports.ComboBoxCOM.items();
    Controls.Ports.ComboBoxCOM.setText(items.empty() ? kNoPortFound : items.back());
    if (items.empty() && env_.ports.NoPortHint)
        if (const std::string hint = env_.ports.NoPortHint(); !hint.empty()) AppendInfo(hint);
}

void MainForm::FreshBtnClick() { ResetChannels(*this, false); }

// An open failure is not caught: it ends the command, the guard shows its
// text, and the remaining ports are not tried.
void MainForm::BitBtnFindDevClick() {
    ResetChannels(*this, true);
    const auto bound = AssignPorts(PinsFrom(env_.settings), Controls.Ports.ComboBoxCOM.items(),
                                   [this](const std::string& name) { return ResolvedPort(name); });
    RememberPresentPorts();
    for (protocol::Channel& ch : channels_) {
        const std::optional<PortBinding>& binding = bound[ch.Number.Index()];
        if (!binding) continue;
        char line[64];
        std::snprintf(line, sizeof line, "查找设备%d............", ch.Number.Value());
        AppendInfo(line);
        OpenAndIdentify(ch, binding->name, binding->device);
    }
}

}  // namespace app
