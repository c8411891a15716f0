// The engine's events as the window shows them: the channel's gauge, the
// status panel's online counter, the information log, the beep and the
// Yes/Abort box of a verify mismatch; then the same events go out through
// Signals to every other listener (records, read-back, command line, demo).
#include "app/MainForm.h"

namespace app {

namespace {

constexpr size_t kOnlineCounterPanel = 3;

}  // namespace

kit::Gauge& MainForm::GaugeOf(protocol::ChannelNumber n) {
    kit::Gauge* gauges[] = {&Controls.Log.Gauge1, &Controls.Log.Gauge2, &Controls.Log.Gauge3, &Controls.Log.Gauge4};
    return *gauges[n.Index()];
}

kit::Edit& MainForm::SerialEdit(protocol::ChannelNumber n) {
    kit::Edit* edits[] = {&Controls.SerialNumbers.SNEdit1, &Controls.SerialNumbers.SNEdit2,
                          &Controls.SerialNumbers.SNEdit3, &Controls.SerialNumbers.SNEdit4};
    return *edits[n.Index()];
}

std::string MainForm::InfoLogText() const {
    std::string text;
    Controls.Log.InfoMemo.forEachLine([&text](const std::string& line) { text += line + '\n'; });
    return text;
}

void MainForm::ProgressChanged(const protocol::Channel& channel) {
    kit::Gauge& gauge = GaugeOf(channel.Number);
    gauge.setMaxValue(channel.Progress.Maximum);
    gauge.setProgress(channel.Progress.Position);
    gauge.setForeColour(channel.Progress.Failed ? kit::kRed : kit::kBlue);
    Signals.Progress(channel);
}

void MainForm::LogLine(const std::string& text) {
    AppendInfo(text);
    Signals.LogLine(text);
}

void MainForm::PlainLine(const std::string& text) {
    AppendPlain(text);
    Signals.LogLine(text);
}

void MainForm::ResultLine(protocol::ChannelNumber, const std::string& text) { LogLine(text); }

void MainForm::OperationEnded(const protocol::Channel& channel, const protocol::OperationEnd& end) {
    if (end.Aborted) LogLine("Channel " + channel.Number.Text() + " : " + end.Message);
    Signals.Ended(channel, end);
}

void MainForm::ChipCounted(const protocol::Channel& channel, uint32_t onlineCounter) {
    Controls.Status.StatusBar1.setPanelText(kOnlineCounterPanel, "联机计数器：" + std::to_string(onlineCounter));
    Signals.Counted(channel, onlineCounter);
}

void MainForm::ChipReported(const protocol::Channel& channel, const protocol::ReportFrame& frame) {
    Signals.Reported(channel, frame);
}

bool MainForm::ConfirmMismatch(const std::string& text) { return env_.ui.askYesAbort(text); }

void MainForm::Beep() { env_.ui.beep(); }

void MainForm::Error(const std::string& text) { env_.ui.showError(text); }

// The records and the read-back listen first, so that a chip's record is
// written before any other listener hears of its end.
void MainForm::ListenToEngine() {
    listening_.push_back(
        Signals.Ended.connect([this](const protocol::Channel& channel, const protocol::OperationEnd& end) {
            ReadBackEnded(channel, end);
            RecordOperationEnd(channel, end);
        }));
    listening_.push_back(
        Signals.Reported.connect([this](const protocol::Channel& channel, const protocol::ReportFrame& frame) {
            RecordUnitReport(channel, frame);
        }));
}

protocol::AbortOutcome MainForm::AbortOperations(const std::string& reason,
                                                 std::optional<protocol::ChannelNumber> only) {
    return protocol::AbortOperations(channels_, *this, reason, only);
}

}  // namespace app
