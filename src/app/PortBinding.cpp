// Port discovery and the binding of the found ports to channels 1..4.
#include <cstdio>
#include <cstdlib>

#include "app/MainForm.h"
#include "serial/PortDiscovery.h"

namespace app {

namespace {

constexpr const char* kNoPortFound = "无可用的串口";

// Every press of either button returns all four channels to unbound first.
void resetChannels(MainForm& form, bool clearOnline) {
    form.ComboBoxCOM.clearItems();
    for (int n = 1; n <= kChannelCount; ++n) {
        Channel& ch = form.channel(n);
        ch.Link.RxCount = 0;
        ch.ChannelBusy = false;
        if (clearOnline) ch.ChannelOnline = false;
        ch.Gauge->setEnabled(false);
        ch.Gauge->setProgress(0);
        ch.Gauge->setForeColour(kit::kBlue);
        serial::Port* port = form.PortComm(n);
        if (port && port->IsOpen()) port->ClosePort();
    }
    form.ScanPorts();
}

}  // namespace

void MainForm::ScanPorts() {
    serial::PortScanOptions options;
    options.pattern = env_.portPattern;
    if (options.pattern.empty())
        if (const char* pattern = std::getenv("ROMBEX_PORTS")) options.pattern = pattern;
    for (const std::string& name : serial::ListFreePorts(options)) ComboBoxCOM.addItem(name);
    const auto& items = ComboBoxCOM.items();
    ComboBoxCOM.setText(items.empty() ? kNoPortFound : items.back());
}

void MainForm::FreshBtnClick() { resetChannels(*this, false); }

// An open failure is not caught: it ends the command, the guard shows its
// text, and the remaining ports are not tried.
void MainForm::BitBtnFindDevClick() {
    resetChannels(*this, true);
    const std::vector<std::string> ports = ComboBoxCOM.items();
    for (size_t i = 0; i < ports.size() && i < kChannelCount; ++i) {
        const int n = static_cast<int>(i) + 1;
        char line[64];
        std::snprintf(line, sizeof line, "查找设备%d............", n);
        AppendInfo(line);
        Channel& ch = channel(n);
        ch.ChannelOnline = false;
        ch.PortName = ports[i];
        serial::Port* port = PortComm(n);
        if (!port) continue;
        port->SetCommName(ports[i]);
        port->OpenPort();
        // Gives the unit time to see the port open before it is spoken to.
        clock().SleepMs(50);
        if (port->IsOpen()) SendIdentify(n);
    }
}

}  // namespace app
