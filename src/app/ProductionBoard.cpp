/*
 * Turns the main form's channel events and chip records into the production screen's tiles and job
 * banner. The constructor subscribes to the form's progress, end, report, record and limit
 * signals. Each handler updates a per-channel TileMemory and calls Changed. Tile and Banner then
 * build the display from that memory, the channels' live state and the session's yield figures.
 * Commands from the screen (Start, Stop, a scanned code) make their form calls through
 * form_.Invoke.
 */
#include "app/ProductionBoard.h"

#include <algorithm>

#include "app/MainForm.h"
#include "protocol/OperationState.h"
#include "protocol/ProductionReport.h"

namespace app {

namespace {

constexpr const char* kSoundsKey = "production/sounds";

// The loaded image's name as the form keeps it.
std::string ImageNameOf(const MainForm& form) { return form.State.ImageName; }

// Words for a step of the window's own operation. Every read state shows as read-back, and any
// unlisted state shows as working.
std::string StepWord(uint8_t state) {
    using namespace protocol;
    switch (state) {
        case StateRamCode: return "preparing";
        case StateDownload: return "download";
        case StateBlankCheck: return "blank check";
        case StateErase: return "erase";
        case StateProgram: return "program";
        case StateVerify: return "verify";
        case StateWriteOption: return "protect";
        case StateWriteOtp: return "OTP data";
        case StateReadFlash:
        case StateReadOption:
        case StateReadChipId:
        case StateReadOtp:
        case StateReadAddress: return "read-back";
        default: return "working";
    }
}

// The same for a step the unit reports on its own. Flash and data programming both show as
// program, and their verifies as verify.
std::string ReportStepWord(uint8_t step) {
    using namespace protocol;
    switch (step) {
        case kReportStart: return "start";
        case kReportBlankCheck: return "blank check";
        case kReportErase: return "erase";
        case kReportFlashProgram:
        case kReportDataProgram: return "program";
        case kReportFlashVerify:
        case kReportDataVerify: return "verify";
        case kReportOptionProgram: return "protect";
        default: return "working";
    }
}

// Chip operations end in PASS or FAIL; the others (download, read-back,
// firmware) leave a good end READY.
bool ChipOperation(uint8_t state) { return !OperationName(state, false).empty(); }

// Strips spaces, tabs and line ends at both ends, so a code with leading spaces and a trailing
// newline comes back without them. Whitespace alone gives an empty text.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// With a target of 500 and 120 counted so far while still counting, this gives "LIMIT 120/500
// (counting)". With no target and 7 good, it gives "7 good (no limit)". The last chip is appended
// when known.
std::string LimitText(const JobBanner& b) {
    std::string text = b.Target ? "LIMIT " + std::to_string(b.LimitCount) + "/" + std::to_string(*b.Target) +
                                      (b.LimitCounting ? " (counting)" : "")
                                : std::to_string(b.Good) + " good (no limit)";
    if (!b.LastChip.empty()) text += "   ·   last: " + b.LastChip;
    return text;
}

// For example, good, channel 2 and serial A7 give "PASS ch2 A7"; an empty serial adds nothing.
std::string LastChipText(bool good, int channel, const std::string& serial) {
    std::string text = std::string(good ? "PASS" : "FAIL") + " ch" + std::to_string(channel);
    if (!serial.empty()) text += " " + serial;
    return text;
}

std::string SerialText(const ProductionTile& tile) {
    return tile.Serial.empty() ? std::string() : "serial " + tile.Serial;
}

const char* StateWord(TileState state) {
    switch (state) {
        case TileState::Offline: return "OFFLINE";
        case TileState::Ready: return "READY";
        case TileState::Busy: return "BUSY";
        case TileState::Upgrading: return "UPGRADING";
        case TileState::Pass: return "PASS";
        case TileState::Fail: return "FAIL";
        case TileState::Limit: return "LIMIT";
    }
    return "";
}

kit::Colour StateColour(TileState state) {
    switch (state) {
        case TileState::Offline: return 0x8A8F94;    // grey
        case TileState::Ready: return 0x2F6FB0;      // calm blue
        case TileState::Busy: return 0xD99A00;       // amber
        case TileState::Upgrading: return 0x7B4FB5;  // violet
        case TileState::Pass: return 0x1E9E4A;       // green
        case TileState::Fail: return 0xD32F2F;       // red
        case TileState::Limit: return 0x5D4037;      // brown
    }
    return 0;
}

ProductionBoard::ProductionBoard(MainForm& form) : form_(form) {
    // Every handler ends in Changed, so any of these signals redraws the board.
    listening_ += form.Signals.Progress.connect([this](const protocol::Channel& ch) { OnProgress(ch); });
    listening_ += form.Signals.Ended.connect(
        [this](const protocol::Channel& ch, const protocol::OperationEnd& end) { OnEnded(ch, end); });
    listening_ += form.Signals.Reported.connect(
        [this](const protocol::Channel& ch, const protocol::ReportFrame& frame) { OnReported(ch, frame); });
    listening_ += form.ChipRecords.Recorded.connect([this](const ChipRecord& record) { OnRecorded(record); });
    listening_ += form.Limit.Changed.connect([this] { Changed(); });
    listening_ += form.SeriesLineChanged.connect([this] { Changed(); });
    // A scanned code: a job's code loads its project, OP:/WO: name the
    // operator and the work order; what happened shows as a notice.
    listening_ += CodeScanned.connect([this](const std::string& code) {
        JobCodeResult result;
        // As with Start and Stop, the form call goes through Invoke, and a notice is shown only
        // when the scan gave a message.
        form_.Invoke([&] { result = form_.ScanJobCode(code); });
        if (!result.Message.empty()) Notify(result.Message);
        Changed();
    });
}

std::optional<uint32_t> ProductionBoard::Target() const {
    const MainWindowControls& c = form_.Controls;
    // There is no limit unless the limit box is checked and its number is positive; 0 or a
    // negative value means none.
    if (!c.Limits.CheckBoxCtrl.checked()) return std::nullopt;
    const int64_t limit = c.Limits.SpinEditNum.value();
    if (limit <= 0) return std::nullopt;
    return static_cast<uint32_t>(limit);
}

bool ProductionBoard::LimitReached() const {
    // The number the window shows against the job's count from the
    // records (taken as the limit in force before each start).
    const std::optional<uint32_t> target = Target();
    // False while the limit has no current count, whatever SoFar holds.
    return target && form_.Limit.Current() && form_.Limit.SoFar() >= *target;
}

ProductionTile ProductionBoard::Tile(protocol::ChannelNumber n) const {
    // The const_cast is only there to reach Channel, which is not const; the channel is only read.
    const protocol::Channel& ch = const_cast<MainForm&>(form_).Channel(n);
    const TileMemory& m = memory_[n.Index()];
    const YieldFigures& figures = form_.ChipRecords.Session().Channels[n.Index()];
    ProductionTile t;
    t.Channel = n.Value();
    t.Port = ch.PortName;
    t.Good = figures.Good;
    t.Failed = figures.Failed;
    t.LastCycleMs = m.LastCycleMs;
    t.Serial = m.Serial;
    // The chip now in the socket: its number once its operation has started.
    const ChipRecorder::Start& start = form_.ChipRecords.StartOf(n);
    if (ch.Op.ChannelBusy && start.Known) t.Serial = start.Serial;
    // The state is chosen by priority: an upgrade shows even on an offline unit, then offline,
    // then the window's own command, then a run the unit reports by itself, then a remembered
    // failure, then the limit, and last the remembered outcome or READY. So a FAIL stays visible
    // once the limit is reached, while a PASS gives way to LIMIT.
    if (ch.Op.ChannelBusy && ch.Op.ChannelState == protocol::StateFirmwareUpgrade) {
        t.State = TileState::Upgrading;
        t.Position = ch.Progress.Position;
        t.Maximum = ch.Progress.Maximum;
    } else if (!ch.ChannelOnline) {
        t.State = TileState::Offline;
    } else if (ch.Op.ChannelBusy) {
        t.State = TileState::Busy;
        t.Step = StepWord(ch.Op.ChannelState);
        t.Position = ch.Progress.Position;
        t.Maximum = ch.Progress.Maximum;
    } else if (m.UnitRunning) {
        t.State = TileState::Busy;
        t.Step = m.UnitStep;
        t.Position = m.UnitPosition;
        t.Maximum = m.UnitMaximum;
    } else if (m.Outcome == TileState::Fail) {
        t.State = TileState::Fail;
        t.Reason = m.Reason;
        t.Code = m.Code;
    } else if (LimitReached()) {
        t.State = TileState::Limit;
    } else {
        t.State = m.Outcome.value_or(TileState::Ready);
    }
    // Keeps the bar drawable: a Maximum of 0 becomes 1, and a Position of 150 against a Maximum of
    // 100 shows as 100.
    t.Maximum = std::max(t.Maximum, 1);
    t.Position = std::clamp(t.Position, 0, t.Maximum);
    return t;
}

JobBanner ProductionBoard::Banner() const {
    JobBanner b;
    b.Chip = form_.State.ChipName;
    b.ImageLoaded = form_.State.Image.ImageLoaded;
    b.Image = b.ImageLoaded ? ImageNameOf(form_) : std::string();
    b.FlashCrc = form_.State.Image.FlashCrc;
    b.FlashSum = form_.State.Image.FlashSum;
    b.Target = Target();
    if (b.Target) {
        b.LimitCount = form_.Limit.SoFar();
        b.LimitCounting = !form_.Limit.Count();
    }
    const YieldFigures& total = form_.ChipRecords.Session().Total;
    b.Good = total.Good;
    b.Failed = total.Failed;
    b.YieldPercent = total.YieldPercent();
    // LastChip stays empty until a production record exists.
    if (const std::optional<ChipRecord>& last = form_.ChipRecords.LastProduction())
        b.LastChip = LastChipText(last->Good, last->Channel, last->Serial);
    b.Series = form_.SeriesLine();
    return b;
}

CommandResult ProductionBoard::Start() {
    // The limit's controls as they stand now count, typed a moment ago or not.
    form_.Invoke([&] { form_.Limit.Settle(form_.LimitWanted()); });
    if (LimitReached()) {
        Notify("Production limit of " + std::to_string(*Target()) +
               " good chips reached: an engineer must raise or clear the limit, or reset its count, before the next "
               "start");
        CommandResult refused;
        // A reached limit refuses the start without calling the form's start command.
        refused.Why = NotStarted::SettingsRefused;
        return refused;
    }
    CommandResult result;
    form_.Invoke([&] { result = form_.AutoSpdBtnClick(); });
    return result;
}

void ProductionBoard::Stop(std::optional<protocol::ChannelNumber> only) {
    protocol::AbortOutcome outcome;
    form_.Invoke([&] { outcome = form_.StopOperations(only); });
    // A firmware upgrade left running takes precedence over the nothing-running notice. When
    // something was aborted and nothing was left running, no notice is given.
    if (!outcome.LeftRunning.empty())
        Notify("Stop waits for the firmware upgrade to end: it is never cut");
    else if (outcome.Aborted.empty())
        Notify(only ? "Channel " + only->Text() + " has nothing running" : "Nothing is running");
    Changed();
}

void ProductionBoard::ScanEntered() {
    const std::string code = Trimmed(ScanField.text());
    // The field is emptied even when the text was blank, and a blank scan raises no CodeScanned.
    ScanField.setText({});
    if (!code.empty()) CodeScanned(code);
}

void ProductionBoard::Notify(const std::string& text) { Noticed(text); }

void ProductionBoard::OnProgress(const protocol::Channel& ch) {
    TileMemory& m = memory_[ch.Number.Index()];
    // The first progress of a busy channel starts the cycle's timing and clears the previous
    // outcome and serial; later progress only redraws.
    if (ch.Op.ChannelBusy && !m.StartedMs) {
        m.StartedMs = form_.Clock().ElapsedMs();
        m.Outcome.reset();
        m.Serial.clear();
        m.UnitRunning = false;  // the window's command has the unit now
    }
    Changed();
}

void ProductionBoard::CycleEnded(TileMemory& m, bool good, bool production) {
    // The cycle time is set only when a start was recorded, so a cycle whose start was missed
    // keeps the previous time.
    if (m.StartedMs) m.LastCycleMs = form_.Clock().ElapsedMs() - *m.StartedMs;
    m.StartedMs.reset();
    // A sound plays only for a production operation, and only when the production/sounds setting
    // is on.
    if (production && form_.ProgramSettings().Bool(kSoundsKey))
        form_.Ui().playSound(good ? kit::Sound::Pass : kit::Sound::Fail);
}

void ProductionBoard::OnEnded(const protocol::Channel& ch, const protocol::OperationEnd& end) {
    TileMemory& m = memory_[ch.Number.Index()];
    if (end.Failed) {
        m.Outcome = TileState::Fail;
        m.Reason = end.Message;
        m.Code = end.Code;
    } else if (ChipOperation(end.State)) {
        m.Outcome = TileState::Pass;
    } else {
        m.Outcome.reset();
    }
    // An operator's stop is no chip's verdict: no sound for it.
    CycleEnded(m, !end.Failed, IsProductionOperation(OperationName(end.State, end.Automatic)) && !end.Aborted);
    Changed();
}

void ProductionBoard::OnRecorded(const ChipRecord& record) {
    // The record of a chip's end holds the serial it was given.
    if (record.Channel < 1 || record.Channel > protocol::kChannelCount) return;
    memory_[protocol::ChannelNumber(record.Channel).Index()].Serial = record.Serial;
    Changed();
}

void ProductionBoard::OnReported(const protocol::Channel& ch, const protocol::ReportFrame& frame) {
    // A report answering the window's own command belongs to that operation.
    if (ch.Op.ChannelBusy) return;
    TileMemory& m = memory_[ch.Number.Index()];
    // The final report ends the unit's own run with its verdict and times the cycle as a
    // production one.
    if (frame.Step == protocol::kReportFinal) {
        const bool good = frame.Result == protocol::kReportSuccess;
        m.UnitRunning = false;
        m.Outcome = good ? TileState::Pass : TileState::Fail;
        m.Reason = good ? std::string() : protocol::FinalResultText(ch.Number, frame.Result);
        m.Code = frame.Result;
        CycleEnded(m, good, true);
    } else {
        // The first non-final report starts a unit run: timing begins, and the last outcome and
        // serial are cleared.
        if (!m.UnitRunning) {
            m.UnitRunning = true;
            m.StartedMs = form_.Clock().ElapsedMs();
            m.Outcome.reset();
            m.Serial.clear();
        }
        m.UnitStep = ReportStepWord(frame.Step);
        m.UnitPosition = frame.Position;
        // A size of 0 or less falls back to a scale of 100.
        m.UnitMaximum = frame.Size > 0 ? frame.Size : 100;
    }
    Changed();
}

}  // namespace app
