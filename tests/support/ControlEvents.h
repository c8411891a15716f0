#pragma once
// The engine's events put into controls as the window puts them (a gauge
// per channel, the log with its time, the online-counter panel, the beep
// and the Yes/Abort box), and every end and report kept for the tests.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/Clock.h"
#include "kit/Controls.h"
#include "protocol/Channel.h"
#include "protocol/EngineEvents.h"
#include "support/FixedClock.h"
#include "support/ScriptedUi.h"

namespace testing_support {

struct ControlEvents : protocol::EngineEvents {
    ScriptedUi ui;
    FixedClock clock;
    kit::Memo memo;
    kit::StatusBar status;
    std::array<kit::Gauge, protocol::kChannelCount> gauges;
    struct End {
        protocol::ChannelNumber channel;
        protocol::OperationEnd end;
    };
    std::vector<End> ends;
    std::vector<protocol::ReportFrame> reports;

    ControlEvents() {
        for (int i = 0; i < 4; ++i) status.addPanel("", 100);
    }

    void ProgressChanged(const protocol::Channel& channel) override {
        kit::Gauge& gauge = gauges[channel.Number.Index()];
        gauge.setMaxValue(channel.Progress.Maximum);
        gauge.setProgress(channel.Progress.Position);
        gauge.setForeColour(channel.Progress.Failed ? kit::kRed : kit::kBlue);
    }
    void LogLine(const std::string& text) override { memo.append("> " + clock.LongTimeText() + " " + text); }
    void PlainLine(const std::string& text) override { memo.append(text); }
    void ResultLine(protocol::ChannelNumber, const std::string& text) override { LogLine(text); }
    void OperationEnded(const protocol::Channel& channel, const protocol::OperationEnd& end) override {
        ends.push_back({channel.Number, end});
    }
    void ChipCounted(const protocol::Channel&, uint32_t onlineCounter) override {
        status.setPanelText(3, "联机计数器：" + std::to_string(onlineCounter));
    }
    void ChipReported(const protocol::Channel&, const protocol::ReportFrame& frame) override {
        reports.push_back(frame);
    }
    bool ConfirmMismatch(const std::string& text) override { return ui.askYesAbort(text); }
    void Beep() override { ui.beep(); }
    void Error(const std::string& text) override { ui.showError(text); }

    // The log's text as a production log file holds it.
    std::string LogText() const {
        std::string text;
        memo.forEachLine([&text](const std::string& line) { text += line + '\n'; });
        return text;
    }
};

}  // namespace testing_support
