#pragma once
// A shown main window whose four channels sit on in-memory ports.
#include <array>
#include <memory>

#include "app/MainForm.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace testing_support {

struct FormWithPorts {
    TempDir dir;
    ScriptedUi ui;
    kit::EventQueue events;
    FixedClock clock;
    std::array<MemoryPort*, 4> ports{};
    std::unique_ptr<app::MainForm> form;

    FormWithPorts() {
        // The scan finds nothing here: the channels are wired by hand.
        form = std::make_unique<app::MainForm>(app::MainFormEnv{ui, events, clock, dir.folder(), MemoryPorts(ports)});
        form->FormShow();
        for (MemoryPort* port : ports)
            if (!port->IsOpen()) port->OpenPort();
    }
    MemoryPort& Port(int channel) { return *ports.at(channel - 1); }
    protocol::Channel& Channel(int n) { return form->Channel(protocol::ChannelNumber(n)); }
    kit::Gauge& Gauge(int n) { return form->GaugeOf(protocol::ChannelNumber(n)); }
    const std::vector<std::string>& Log() const { return form->Controls.Log.InfoMemo.lines(); }
};

}  // namespace testing_support
