#pragma once
// A shown main window whose four channels sit on in-memory ports.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/ChipRecords.h"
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
    // Waits for the records thread to write what is queued and runs what
    // it reported.
    void SettleRecords() {
        form->ChipRecords.Flush();
        form->ProcessEvents();
    }

    // Four units online and a 16 KB HC32F460 chosen: ready for an operator command.
    void OnlineWithChip() {
        for (int n = 1; n <= 4; ++n) {
            Channel(n).ChannelOnline = true;
            Channel(n).PortName = "/dev/ttyUSB" + std::to_string(n - 1);
        }
        form->State.ChipName = "HC32F460";
        form->State.Image.ChipSelected = true;
        form->State.Image.FlashSizeKB = 16;
        form->State.Image.FlashEnd = 16 * 1024 - 1;
    }
    // The chip records of the clock's day (once written); none when the
    // file is missing.
    std::vector<app::ChipRecord> Records() {
        SettleRecords();
        std::string error;
        const auto file = app::ReadRecordsFile(dir.folder() + "Log/records-2024-05-17.csv", error);
        return file ? file->Records : std::vector<app::ChipRecord>{};
    }
};

}  // namespace testing_support
