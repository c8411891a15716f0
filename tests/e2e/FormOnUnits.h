#pragma once
// The app core, headless, on real serial ports against simulated units on
// pseudo-terminals: the form's default port components, a scripted Ui, a
// program folder of its own, and a loop that plays the UI thread.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/HeadlessLoop.h"
#include "app/MainForm.h"
#include "demo/DemoFirmware.h"
#include "sim/Simulator.h"
#include "support/FixedClock.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace testing_support {

// Generous: a loaded two-core machine may be slow; nothing waits this long
// unless something is broken.
inline constexpr std::chrono::milliseconds kE2eTimeout{20000};

struct FormOnUnits {
    TempDir dir;
    sim::Simulator units;
    ScriptedUi ui;
    kit::EventQueue events;
    FixedClock clock;
    app::Settings settings;               // the form's settings files, as Show finds them
    std::unique_ptr<app::MainForm> form;  // last: it goes first, while its queue and units still exist

    explicit FormOnUnits(sim::SimulatorOptions options = {}) : units(withFolder(std::move(options), dir)) {
        units.Start();
        // A firmware file of the units' version: start-up shows no box.
        demo::WriteFirmwareIfAbsent(dir.folder() + app::kFirmwareFileName, sim::kDefaultVersion);
    }

    // Makes the form and runs its start-up, which scans and connects; the
    // settings as the files would give them (Show(): the member's).
    void Show() { Show(settings); }
    void Show(app::Settings settings) {
        const std::string pattern = units.Dir().string() + "/" + sim::kPortPrefix + "*";
        app::MainFormEnv env{
            ui, events, clock, dir.folder(), app::PortsMatching(events, pattern), {}, std::move(settings)};
        env.demoFirmwareFolder = dir.folder();  // the simulated units' firmware, as --demo has it
        form = std::make_unique<app::MainForm>(std::move(env));
        form->FormShow();
    }

    // Plays the UI thread (posted events and the 10 ms tick) until done()
    // holds; false when the time ran out.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kE2eTimeout) {
        return app::RunHeadless(*form, done, timeout);
    }
    void RunFor(std::chrono::milliseconds span) {
        RunUntil([] { return false; }, span);
    }

    protocol::Channel& Channel(int n) { return form->Channel(protocol::ChannelNumber(n)); }
    kit::Gauge& Gauge(int n) { return form->GaugeOf(protocol::ChannelNumber(n)); }
    int OnlineCount() {
        int count = 0;
        for (protocol::Channel& ch : form->AllChannels()) count += ch.ChannelOnline ? 1 : 0;
        return count;
    }
    std::string Port(int unit) const { return units.PortPath(unit).string(); }

    // The log's lines about finding units, without their time.
    std::vector<std::string> SearchLines() const {
        std::vector<std::string> out;
        for (const std::string& line : form->Controls.Log.InfoMemo.lines())
            if (line.find("设备") != std::string::npos) out.push_back(line.substr(line.find(' ', 2) + 1));
        return out;
    }

    // Settings as a user's settings file with this text would give them.
    static app::Settings SettingsFrom(const std::string& text) {
        app::Settings settings;
        settings.Apply(kit::IniFileRead{kit::IniFileState::Read, kit::ParseIni(text, "settings.ini")},
                       app::SettingSource::UserFile);
        return settings;
    }

private:
    static sim::SimulatorOptions withFolder(sim::SimulatorOptions options, const TempDir& dir) {
        options.dir = dir.path() / "units";
        return options;
    }
};

}  // namespace testing_support
