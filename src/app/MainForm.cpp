/*
 * Builds the main form from its environment and wires its parts together. There is one channel per
 * number in kAllChannels, each with a port from the port source; the chip records and serial
 * ledger write into the program folder's Log folder and report through the information log and the
 * warning line. The 10 ms tick drives the engine's supervision of the channels, the hot-plug
 * watch, the records' timers, the production limit and the run log's syncing. Engine() builds a
 * fresh context on each call, and its report, read-back and firmware callbacks lead back into the
 * form.
 */
#include "app/MainForm.h"
#include "app/SerialSources.h"

#include "kit/FolderPath.h"
#include "protocol/ProductionReport.h"

#include <stdexcept>

namespace app {

// Lock and Limit are declared before env_, so they are built from env before it is moved into
// env_; guard_ follows env_ and takes the moved copy's ui.
MainForm::MainForm(MainFormEnv env)
    : Lock(env.settings), Limit(ChipRecords, env.clock), env_(std::move(env)), guard_(env_.ui) {
    if (!env_.ports.MakePort || !env_.ports.ListPorts) throw std::invalid_argument("the main form needs a port source");
    // The trailing separator lets "Log/" and the jobs file name below be appended directly.
    programFolder_ = kit::WithTrailingSeparator(env_.programFolder);
    if (env_.unlocked) Lock.MarkUnlocked();
    for (protocol::ChannelNumber n : protocol::kAllChannels)
        channels_.Add(std::make_unique<protocol::Channel>(n, env_.ports.MakePort(n)));
    ChipRecords.SetFolder(programFolder_ + "Log/");
    ChipRecords.SetEvents(env_.events);
    ChipRecords.Logged = [this](const std::string& line) { AppendInfo(line); };
    ChipRecords.WaitingChanged = [this](size_t waiting) { RecordsWaitingChanged(waiting); };
    Serials.SetFolder(programFolder_ + "Log/");
    Serials.SetEvents(env_.events);
    Serials.SetGoodChipLookup(StoreGoodChipLookup(programFolder_ + "Log/"));
    Serials.Noted = [this](const std::string& note) { AppendInfo("Serial ledger: " + note); };
    Serials.Refused = [this](const std::string& why) {
        AppendInfo("Serial numbers: " + why);
        Warnings.Set(WarningSource::SerialNumbers, "Serial numbers: " + why);
    };
    // The production banner's series line follows the series handed out.
    Serials.Changed = [this] { SetSeriesLine(Serials.SeriesLine()); };
    Limit.Logged = [this](const std::string& line) { AppendInfo(line); };
    UnitJobs.SetPath(programFolder_ + kUnitJobsFileName);
    Trace.Station = StationName(env_.settings);
    MakeFamilies();
    BindHandlers();
    BindPortEvents();
    ListenToEngine();
    MakeCommandTable();
    // An empty warning text hides the warning line; any other text shows it.
    Warnings.Listen([this](const std::string& shown) {
        Controls.Status.WarningLine.setCaption(shown);
        Controls.Status.WarningLine.setVisible(!shown.empty());
    });
    ChipRecords.OnPlantReport([this](const PlantLink::Status& status) { PlantReport(status); });
    UsePlant(env_.settings.Text("plant/conninfo"));
}

MainForm::~MainForm() {
    // The memo's append hook is cleared first, so lines appended while the ports close call no
    // hook.
    Controls.Log.InfoMemo.setOnAppend(nullptr);
    CloseAllPorts();
}

void MainForm::CloseAllPorts() {
    // Only channels whose port is open are closed.
    for (protocol::Channel& ch : channels_)
        if (ch.PortOpen()) ch.ClosePort();
}

void MainForm::ProcessEvents() {
    // Each posted event runs through the same guard as Invoke.
    env_.events.drain([this](const kit::EventQueue::Event& event) { guard_.run(event); });
}

// The engine counts down each busy channel's time-out here.
void MainForm::Timer1Timer() {
    // One context is built per tick and shared by every channel's supervision.
    protocol::EngineContext engine = Engine();
    for (protocol::Channel& ch : channels_) protocol::SuperviseChannel(ch, engine);
    WatchPorts();
    ChipRecords.Tick(env_.clock.ElapsedMs());
    ChipRecords.PlantTick();
    Limit.Follow(LimitWanted());
    if (logFile_) logFile_->SyncIfDue();
}

protocol::EngineContext MainForm::Engine() {
    // The callbacks start empty and are filled below; each refers back to this form.
    protocol::EngineContext context{State, *this, {}, Records(), RandomByte};
    context.ReportReply = [this](protocol::Channel& channel, uint8_t) {
        // The log text is passed as a lambda, so it is built only when HandleReport calls it.
        protocol::ReportContext report{*this, env_.clock, Production, ProgramFolder(),
                                       [this] { return InfoLogText(); }};
        // The reply is the packet buffer's first ReplyLength bytes.
        protocol::HandleReport(report, channel,
                               std::span<const uint8_t>(channel.Link.PacketBuffer.get(), channel.Link.ReplyLength));
    };
    context.ReadBackReply = [this](protocol::Channel& ch, uint8_t code) { ReadBackReply(ch, code); };
    context.FirmwareReply = [this](protocol::Channel& ch, uint8_t code) { ContinueFirmwareUpgrade(ch, code); };
    return context;
}

protocol::RecordSource MainForm::Records() const {
    return {State.Config, State.Image, State.Buffers, {State.ChipName, State.ImageName}};
}

void MainForm::SetImageName(const std::string& name) {
    State.ImageName = name;
    Controls.Log.ProductEdit.setText(name);
}

bool MainForm::ShowChipName() {
    // An edit that already shows the name is left untouched, so MCUNameEditChange does not run.
    if (Controls.Chip.MCUNameEdit.text() == State.ChipName) return false;
    Controls.Chip.MCUNameEdit.setText(State.ChipName);  // runs MCUNameEditChange
    return true;
}

void MainForm::AppendInfo(const std::string& text) {
    Controls.Log.InfoMemo.append("> " + env_.clock.LongTimeText() + " " + text);
}

void MainForm::AppendPlain(const std::string& text) { Controls.Log.InfoMemo.append(text); }

image::InfoLog MainForm::Log() {
    // The first callback stamps lines through AppendInfo; the second appends them as they stand.
    return {[this](const std::string& text) { AppendInfo(text); },
            [this](const std::string& text) { AppendPlain(text); }};
}

}  // namespace app
