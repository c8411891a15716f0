#pragma once
// How a connecting subcommand reaches its units: the ports it scans (the
// demo units' links, the glob of --ports, ROMBEX_PORTS or the settings, or
// the machine's USB serial ports), and the start-up that opens them and waits for the units to
// identify themselves.
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>

#include "app/HeadlessLoop.h"
#include "app/MainForm.h"
#include "app/PortSource.h"
#include "app/Settings.h"
#include "cli/Args.h"
#include "cli/Output.h"
#include "demo/DemoUnits.h"
#include "kit/EventQueue.h"

namespace cli {

inline constexpr const char* kNoUnitText = "请连接好设备！";
// The units answer the identification within milliseconds; a firmware
// upgrade at start-up takes longer.
inline constexpr std::chrono::seconds kIdentifyWait{3};

// option is the value of --ports; without it a non-empty ROMBEX_PORTS, else
// the setting ports/pattern, names the glob, as for the window.
inline app::PortSource ChoosePorts(kit::EventQueue& events, demo::DemoUnits* demoUnits, const std::string& option,
                                   const app::Settings& settings) {
    if (demoUnits) return demoUnits->Ports(events);
    const std::string pattern =
        option.empty() ? app::DefaultPortPattern(std::getenv("ROMBEX_PORTS"), settings) : option;
    if (!pattern.empty()) return app::PortsMatching(events, pattern);
    return app::UsbSerialPorts(events);
}

// Starts the form as the window does (scan, connect, identify) and plays
// its loop until every opened port's unit has answered or kIdentifyWait is
// over.
inline void ShowAndIdentify(app::MainForm& form) {
    form.FormShow();
    const auto identified = [&form] {
        for (protocol::Channel& ch : form.AllChannels())
            if (ch.PortOpen() && !ch.ChannelOnline) return false;
        return true;
    };
    app::RunHeadless(form, identified, kIdentifyWait);
}

// Every unit whose port was opened but that did not answer the
// identification, named on err.
inline void ReportSilentUnits(app::MainForm& form, std::ostream& err) {
    for (protocol::Channel& ch : form.AllChannels())
        if (ch.PortOpen() && !ch.ChannelOnline)
            err << "rombexzoz-cli: " << ch.PortName << ": the unit did not answer the identification\n";
}

// Every port the scan left out because another program holds it, named
// with its holder on standard error and as an "error" event (the log has
// said it too): why a unit there is not used.
inline void ReportHeldPorts(app::MainForm& form, Output& out) {
    for (const serial::HeldPort& held : form.HeldPorts())
        out.Error(kExitNoUnit, held.port + ": in use by " + held.holder);
}

struct UnitCount {
    int onlineAndIdle = 0;
    std::string ports;  // the ports found, each with where its unit stands; "none" when none was
};

inline UnitCount CountUnits(app::MainForm& form) {
    UnitCount count;
    for (protocol::Channel& ch : form.AllChannels()) {
        if (!ch.PortOpen() && !ch.ChannelOnline) continue;
        const bool ready = ch.ChannelOnline && !ch.Op.ChannelBusy;
        if (ready) ++count.onlineAndIdle;
        if (!count.ports.empty()) count.ports += ", ";
        count.ports += ch.PortName + (ready ? " (online)" : ch.ChannelOnline ? " (busy)" : " (no answer)");
    }
    if (count.ports.empty()) count.ports = "none";
    return count;
}

}  // namespace cli
