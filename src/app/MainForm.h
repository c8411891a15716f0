#pragma once
// The main window as a model: the window's controls (Controls, grouped as
// the window shows them), the four channels, the shared state and the
// window's handlers. The Qt view and the command line drive the same object.
//
// Headless use (command line, tests):
//   app::MainForm form({ui, events, clock, programFolder, app::PortsMatching(events, pattern)});
//   form.FormShow();                          // start-up: scans and connects
//   app::RunHeadless(form, done, timeout);    // posted events + Timer1Timer every 10 ms
//   form.FormClose();
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/AppTitle.h"
#include "app/ChipRecorder.h"
#include "app/ChipSelection.h"
#include "app/CommandId.h"
#include "app/CommandResult.h"
#include "app/EngineSignals.h"
#include "app/FileCommands.h"
#include "app/HexGridView.h"
#include "app/JobCodes.h"
#include "app/JobSteps.h"
#include "app/JobWarnings.h"
#include "app/MainWindowControls.h"
#include "app/OperatorCommands.h"
#include "app/PortSource.h"
#include "app/ProductionLimit.h"
#include "app/ProjectCommands.h"
#include "app/PortWatch.h"
#include "app/SerialScheme.h"
#include "app/SerialSupply.h"
#include "app/Settings.h"
#include "app/StationLock.h"
#include "app/UnitJobs.h"
#include "firmware/FirmwareFile.h"
#include "firmware/FirmwareUpgrade.h"
#include "image/HexView.h"
#include "image/InfoLog.h"
#include "image/ObjectFile.h"
#include "kit/Clock.h"
#include "kit/EventQueue.h"
#include "kit/Guard.h"
#include "kit/LogFile.h"
#include "kit/Ui.h"
#include "ledger/Scheme.h"
#include "protocol/Channel.h"
#include "protocol/ChannelEngine.h"
#include "protocol/ConfigRecords.h"
#include "protocol/EngineEvents.h"
#include "protocol/ProductionReport.h"
#include "protocol/SharedState.h"
#include "readback/ReadRange.h"
#include "records/ConfigBlock.h"

namespace app {

inline constexpr const char* kFirmwareFileName = "RombexZOZ.RFW";
// A log of six lines or fewer is not kept.
inline constexpr size_t kLogFileMinLines = 7;

// What the form needs from the world around it.
struct MainFormEnv {
    kit::Ui& ui;
    kit::EventQueue& events;
    const kit::Clock& clock;
    // The program folder (app::ChooseProgramFolder: the Log folder, the
    // firmware file, the units' jobs), with a trailing separator.
    std::string programFolder;
    // The channels' ports and the port scan; both required.
    PortSource ports;
    // The executable's folder when it is not the program folder (installed):
    // the firmware file is looked for there too. Empty: the same.
    std::string executableFolder = {};
    // The settings files as the front-end loaded them (LoadSettings); the
    // start-up logs what was read. Default: every key at its default.
    Settings settings = {};
    // The front-end has unlocked a locked station with the engineer
    // password (rombexzoz-cli --unlock-file): the form starts unlocked.
    bool unlocked = false;
    // --demo: the simulated units' own folder, the one place the firmware
    // file is read from (their firmware is accepted there only). Empty: the
    // program folder, then the executable's.
    std::string demoFirmwareFolder = {};
};

// The form implements the engine's events once (EngineEventHandlers.cpp):
// gauges, status panel, log, beep, boxes and records, then Signals.
class MainForm : public protocol::EngineEvents {
public:
    // The window's controls, by group; constructed before everything that
    // refers to them.
    MainWindowControls Controls;

    // Throws std::invalid_argument without a complete port source.
    explicit MainForm(MainFormEnv env);
    ~MainForm();

    // ---- entry points the view (or a headless loop) calls ----
    // Runs a handler through the central guard.
    void Invoke(const std::function<void()>& handler) { guard_.run(handler); }
    // Runs every posted event (port notifications) on the calling UI thread.
    void ProcessEvents();
    // The 10 ms timer tick.
    void Timer1Timer();

    // ---- window: start-up, closing, log (StartupAndClosing.cpp, WindowHandlers.cpp) ----
    void FormShow();
    // The window's first state for a front-end that opens no port (file
    // commands): no log folder, firmware file, settings lines or units.
    // Such a form is not closed with FormClose: it leaves no log file.
    void FormShowWithoutUnits();
    void FormClose();
    // ---- ending while channels work (EndingWhileBusy.cpp) ----
    enum class CloseAnswer {
        Close,            // nothing runs (any more): close now
        Stay,             // the operator chose to keep the window
        WaitForUpgrades,  // a firmware upgrade runs on: close once UpgradeRunning() is false
    };
    // The window's close button: with an operation running, asks first
    // (Yes/No, No the default); on Yes aborts it ("aborted: window closed").
    CloseAnswer FormCloseQuery();
    // A signal or a stop: aborts what runs with "aborted: " + reason, without
    // asking. A firmware upgrade is never cut: its wait is logged.
    CloseAnswer EndOperations(const std::string& reason);
    bool UpgradeRunning() const;
    // The settings the front-end loaded (MainFormEnv::settings).
    const Settings& ProgramSettings() const { return env_.settings; }
    void SpdBtnExitClick();
    // Space (' ') or Enter ('\r') with the focus on the given control:
    // starts automatic programming and returns true (the key is used up)
    // unless the control uses the key itself; then false, and the key goes
    // to that control only. F5 starts from anywhere through its menu item.
    bool FormKeyPress(char key, const kit::FocusedControl& focus);
    void About1Click();
    void ClearInformation1Click();
    void CopytoCli1Click();
    // "Else" -> "Production Statistics": the view's statistics window.
    void ProductionStatistics1Click();
    // Set by the view: shows the statistics window.
    std::function<void()> ShowStatistics;
    // "Else" -> "Reset Production Limit Count": the limit's count of the
    // loaded job starts afresh from now (refused while locked).
    void ResetLimitCount1Click();
    // Appends "> <time> <text>" to the information log.
    void AppendInfo(const std::string& text);
    // Appends a line as it stands (separators, dumps, the empty line).
    void AppendPlain(const std::string& text);

    // ---- operator commands: forwarders to the command table (FormCommands.cpp,
    // the table in OperatorCommands.cpp) ----
    // Each returns the channels it started, or why nothing started.
    CommandResult RunCommand(CommandId id);
    // A precondition asked before every command's own (a station lock):
    // the first that refuses decides (CommandId.h).
    void AddCommandPrecondition(CommandPrecondition precondition);
    CommandResult SpdBtnDownLoadClick();
    CommandResult AutoSpdBtnClick();
    CommandResult SpdBtnBlankChkClick();
    CommandResult SpdBtnEraseClick();
    CommandResult SpdBtnProgClick();
    CommandResult SpdBtnVerifyClick();
    CommandResult ReadOptionByte1Click();
    CommandResult SpdBtnWrtOPBClick();
    CommandResult WriteOTPDataMemory1Click();
    // Started: the units sent the restart (no operation is supervised).
    CommandResult RestProgrammer1Click();

    // ---- the end of operations (EngineEventHandlers.cpp) ----
    // Ends every busy channel's operation with the aborted outcome
    // (protocol::kResultAborted, "aborted: " + reason), each chip recorded
    // through the ended event; idle channels are left alone. A firmware
    // upgrade is never cut: those channels keep running and are named in
    // LeftRunning. With only, that channel alone.
    protocol::AbortOutcome AbortOperations(const std::string& reason,
                                           std::optional<protocol::ChannelNumber> only = std::nullopt);
    // ---- the operator's Stop (OperatorStop.cpp) ----
    // Stops what runs on every channel, or on only that one: the operations
    // end through AbortOperations ("aborted: operator stop"), and each
    // aborted unit that is still online gets the restart "Rest Programmer"
    // sends, so it is ready for the next chip. A firmware upgrade runs on:
    // the log says Stop waits for it.
    protocol::AbortOutcome StopOperations(std::optional<protocol::ChannelNumber> only = std::nullopt);
    // "View" -> "Stop" (Esc): StopOperations on every channel.
    void Stop1Click();
    // "View" -> "Production View" (F6): the view's production window.
    void ProductionView1Click();
    // Set by the view: shows the production window.
    std::function<void()> ShowProduction;
    // The engine's events for every listener besides the window's controls.
    EngineSignals Signals;

    // ---- changing the job while the units work (JobChanges.cpp) ----
    // Whether a channel is in an operation.
    bool AnyChannelBusy();
    // Loading an object or project file and choosing a chip change what the
    // channels are sending: refused while a channel is busy, with an error
    // box that says to wait. True when refused.
    bool RefusedWhileBusy();

    // ---- locked production mode (StationLockHandlers.cpp) ----
    // The station's lock, from the station file; unlocked for a session by
    // the engineer password.
    StationLock Lock;
    // While locked: logs and shows the refusal and returns true. The first
    // step of every handler the lock guards.
    bool RefusedWhileLocked(LockedAction action);
    // The command table's precondition for the commands the lock guards
    // (erase, option bytes, protection, OTP, read-back, firmware upgrade).
    std::optional<NotStarted> LockRefusal(CommandId id);
    // The controls as the lock has them: what it guards disabled while
    // locked (the chip and settings groups, the guarded buttons and menu
    // items), the lock's menu items shown as they apply.
    void ApplyLock();
    // "Else" -> "Unlock…" (asks the engineer password) or "Lock".
    void UnlockStation1Click();
    // "Else" -> "Set engineer password…": asks it twice and stores only its
    // salted hash in the station file; where that file cannot be written,
    // says so and gives the line an administrator adds.
    void SetEngineerPassword1Click();

    // ---- jobs from a scanned code, traceability (JobScan.cpp) ----
    // A code from the scanner (or `run --job`): a job's code loads its
    // project from the jobs folder through LoadProjectFile; an operator or
    // work-order code sets Trace. A refused code changes nothing. Each
    // outcome is logged; nothing asks, and no box is shown beyond the ones
    // LoadProjectFile itself shows.
    JobCodeResult ScanJobCode(const std::string& code);
    // Who makes the chips where, for which order: every record carries it.
    // The station's name comes from the settings at construction; the
    // command line may set any of them for one command.
    struct Traceability {
        std::string Station;
        std::string Operator;
        std::string WorkOrder;
    };
    Traceability Trace;
    // The job records carry for what the window sends: the job's code that
    // loaded it, else the project's or the object file's name; empty before.
    const std::string& JobName() const { return jobName_; }

    // ---- chip selection and protection: forwarders to app::ChipSelection
    // (FormFamilies.cpp, the handlers in ChipSelection.cpp) ----
    void DevButtonClick();
    void MCUNameEditChange();
    void ApplyChipSettings();
    void ButtonOptClick();

    // ---- object files: forwarders to app::FileCommands (FormFamilies.cpp,
    // the commands in FileCommands.cpp) ----
    // A file is read and checked whole before anything changes: a faulty one
    // shows its file, line and fault in an error box and the log, and leaves
    // the image, flags, address state and views as they were.
    // A file the chip's Flash gets nothing from (no data, data only outside
    // the Flash, an extension naming no format) is refused the same way; one
    // with some data outside the Flash loads, and the log and the warning
    // line name what the chip never gets.
    void FileOpenBtnClick();  // fresh load: the chip's whole Flash (at least 256 KB) and the data memory to 0xFF first
    void SpdBtnLoadMoreClick();  // on top of the image already present
    using ObjectLoad = app::ObjectLoad;
    // Reads one object file into the Flash image and shows it. A fresh load
    // also clears the image under the file and the data memory, and names
    // the file in the job state (ImageName) and status panel 2, once it has been
    // read. False when the file could not be used.
    bool LoadObjectFile(const std::string& path, ObjectLoad mode = ObjectLoad::OnTop);
    // HC32F460 images: the protection markers at 0x410 into ProtectByte.
    void TakeF460Protection();
    void LoadOptionByteFile1Click();
    bool LoadOptionByteFile(const std::string& path);
    void SaveOptionByte1Click();
    void FileSaveBtnClick();
    // The whole Flash range: filter index 1 binary, 2 Intel HEX, 3 S-record.
    void SaveFlashImage(const std::string& path, int filterIndex);
    void LoadOTPDataFile1Click();
    void SaveOTPDatatoFile1Click();
    // The offset dialog of binary object files.
    TFormOfsAddr& FormOfsAddr() { return files_->FormOfsAddr; }
    // The fault of the last file a file command read or wrote, if it had one
    // (the command line's exit status).
    std::optional<image::FileError> LastFileError;
    // ---- project files: forwarders to app::ProjectCommands (FormFamilies.cpp,
    // the commands in ProjectCommands.cpp) ----
    void SavetoProjectFile1Click();
    void SpdBtnLdPrjClick();
    // Loads a project file as the command does after its dialog; returns the
    // load result (image::kProjectOk, ...). A refused file changes nothing.
    uint8_t LoadProjectFile(const std::string& path);
    // Saves the set-up as the command does after its checks and dialog;
    // returns whether the file was written.
    bool SaveProjectFile(const std::string& path);
    void ApplyProjectConfig(const records::ConfigBlock& block);
    void ApplyProjectBuffers(const records::ConfigBlock& block, std::span<const uint8_t> data);
    void ShowProjectSettings();
    // The OTP data a project carries: data-memory bytes 0..DataSize-1 when
    // the chip has OTP data memory, else none.
    std::vector<uint8_t> StageDataMemory() const;
    // Project fields kept between a load and the next save.
    uint8_t SerialDisplayFlags = 0;    // image::kSerialDisplay..., of the last loaded file
    uint32_t ProjectReservedWord = 0;  // stored and restored, used nowhere else

    // ---- port discovery and binding (PortBinding.cpp) ----
    void ScanPorts();
    // The ports the last scan left out because another program holds them.
    const std::vector<serial::HeldPort>& HeldPorts() const { return heldPorts_; }
    void FreshBtnClick();
    // Binds the channels afresh: pinned channels (ports/channel1..4) to their
    // pins, the others to the scanned ports in order.
    void BitBtnFindDevClick();

    // ---- hot-plug (HotPlug.cpp) ----
    // Called by the 10 ms timer; looks at the ports four times a second
    // (ports/watch): a port that has appeared is opened on its pinned channel
    // or the first free one and the unit identified; a unit whose port has
    // gone is taken OFFLINE as after a hang-up. Nothing without the port
    // source's PresentPorts.
    void WatchPorts();
    // The system says a port came or went (Windows' device notification):
    // the next tick of the timer looks, without waiting for its turn.
    void PortsChanged();

    // ---- port events of channels 1..4: PortComm1ReceiveData, ... (PortEvents.cpp) ----
    void PortCommReceiveData(protocol::ChannelNumber channel, const uint8_t* Buffer, uint16_t BufferLength);
    void PortCommReceiveError(protocol::ChannelNumber channel, uint32_t EventMask);
    void PortCommRequestHangup(protocol::ChannelNumber channel);

    // ---- identification (Identification.cpp) ----
    // A whole frame arrived on a channel whose unit is not yet online.
    void HandleIdentifyReply(protocol::ChannelNumber channel);
    // Whether the identified unit's firmware is older than the firmware file.
    bool UnitNeedsUpgrade(protocol::ChannelNumber channel, const std::string& idText);
    // The firmware file as last read (FirmwareHooks.cpp); null before the
    // first read. Only a Valid file is ever sent.
    const firmware::FirmwareFile* Firmware() const { return firmware_.get(); }

    // ---- firmware upgrade of the units (FirmwareHooks.cpp) ----
    CommandResult DoFirmwareUpgrade1Click();  // FormCommands.cpp
    // Takes the channel over for the upgrade; nothing without a valid file.
    void StartFirmwareUpgrade(protocol::ChannelNumber channel);
    // A reply to the outstanding block (state 0xA0).
    void ContinueFirmwareUpgrade(protocol::Channel& channel, uint8_t code);
    bool SendFirmwareBlock(protocol::Channel& channel, uint16_t address);

    // ---- read-back (the commands forward to the table: FormCommands.cpp;
    // the replies in ReadBackCommands.cpp) ----
    CommandResult ReadChipMemory1Click();
    CommandResult ReadVA32xxChipID1Click();
    CommandResult ReadAddress1Click();
    CommandResult ReadOTPMemory1Click();
    // A reply in a read-back state (13, 21, 22, 27, 37).
    void ReadBackReply(protocol::Channel& channel, uint8_t code);
    // "Read Chip Memory" ended: the image takes the chip's content when
    // every block came, else it stays as it was.
    void AdoptReadBack(const protocol::Channel& ch);
    void ReadBackEnded(const protocol::Channel& ch, const protocol::OperationEnd& end);
    // The range "Read Address" reads; the dialog shows the last one used.
    readback::ReadBackRange ReadBack;
    // The identifier each channel read last ("41 0A ..."), empty before.
    std::array<std::string, protocol::kChannelCount> ChipIds;

    // ---- configuration: settings -> state (ConfigCollect.cpp, SettingsHandlers.cpp) ----
    void CollectConfig();
    void UpdateOptionSum();
    // ---- the serial scheme (SerialScheme.cpp) ----
    // The scheme the controls and SerialSchemeExtras give: the series is
    // the engineer's name, else the job's. Throws kit::ConvertError for a
    // field that is no number or does not fit (while "允许联机序列号" is
    // ticked; otherwise a field that does not read keeps its default).
    ledger::Scheme CurrentScheme();
    // Shows the scheme in the controls and keeps the rest in SerialExtras.
    // Off: only "允许联机序列号" is cleared, the numbers stay as they are.
    void ApplyScheme(const ledger::Scheme& scheme);
    SerialSchemeExtras SerialExtras;
    // The channel's serial start as its edit gives it; an empty SNEdit2..4
    // (one start) gives SNEdit1's. Throws kit::ConvertError.
    uint32_t SerialStartOf(protocol::ChannelNumber n);
    // A download with "添加序列号功能" ticked: throws kit::ConvertError (and
    // logs) when the step is too large for the units' interleaved numbering.
    void CheckUnitNumbering();
    void ChkBoxAutoClick();
    void CheckBoxSNClick();
    void ChkBoxSNDPClick();
    void CheckBoxCtrlClick();
    void RadioGroupIFClick();
    // What the wire records are built from now (protocol/ConfigRecords.h).
    protocol::RecordSource Records() const;
    // The filler bytes of the records, uniform 0..254; tests fix them.
    protocol::RandomByteSource RandomByte = protocol::MakeRandomByteSource();

    // What the operation engine works with (its events: this form).
    protocol::EngineContext Engine();
    // The engine's events, as the window shows them.
    void ProgressChanged(const protocol::Channel& channel) override;
    void LogLine(const std::string& text) override;
    void PlainLine(const std::string& text) override;
    void ResultLine(protocol::ChannelNumber channel, const std::string& text) override;
    void OperationEnded(const protocol::Channel& channel, const protocol::OperationEnd& end) override;
    void ChipCounted(const protocol::Channel& channel, uint32_t onlineCounter) override;
    void ChipReported(const protocol::Channel& channel, const protocol::ReportFrame& frame) override;
    bool ConfirmMismatch(const std::string& text) override;
    void Beep() override;
    void Error(const std::string& text) override;

    // Set by the view: closes the main window, which then runs FormClose.
    // Without a view, FormClose runs at once.
    std::function<void()> CloseMainWindow;
    // Set by the view: moves the keyboard focus to the button bar PanelBtns.
    std::function<void()> FocusButtonBar;
    bool Closed() const { return closed_; }

    const std::string& ProgramFolder() const { return programFolder_; }
    // The firmware file: in the program folder, else beside the executable
    // when it is there, else where it is expected (the program folder).
    std::string FirmwarePath() const;
    protocol::Channel& Channel(protocol::ChannelNumber n) { return channels_[n]; }
    // The channel's gauge (Gauge1..4) and serial-number edit (SNEdit1..4).
    kit::Gauge& GaugeOf(protocol::ChannelNumber n);
    kit::Edit& SerialEdit(protocol::ChannelNumber n);
    protocol::Channels& AllChannels() { return channels_; }
    kit::Ui& Ui() { return env_.ui; }
    kit::EventQueue& Events() { return env_.events; }
    const kit::Clock& Clock() const { return env_.clock; }

    // Configuration, image buffers and counters, shared by the channels.
    protocol::SharedState State;
    // The job's names live in State; the controls show them and are written
    // only here. SetImageName sets State.ImageName and ProductEdit.
    void SetImageName(const std::string& name);
    // Shows State.ChipName in MCUNameEdit; a change of the text runs
    // MCUNameEditChange. Returns whether the text changed.
    bool ShowChipName();
    // The warning line's model; WarningLine shows what it shows.
    JobWarnings Warnings;
    // Good and failed chips the units reported by themselves since start.
    protocol::ProductionCounters Production;
    // The per-chip records (ChipRecordHooks.cpp): Log/records-YYYY-MM-DD.csv.
    ChipRecorder ChipRecords;
    // The serial numbers the chips get, from the station's ledger.
    SerialSupply Serials;
    // A series that overlaps another, or is run with another address, step
    // or order, is taken without asking (the command line's --serial-force).
    bool SerialForce = false;
    // The production limit's count of good chips, from the records
    // (ProductionLimit.h); the timer follows the limit's controls and the
    // job loaded.
    ProductionLimit Limit;
    // What the limit's controls and the job ask for now.
    ProductionLimit::Wanted LimitWanted() const;
    // The serial series as the production view's banner shows it ("series
    // LINE-A: next 0x00001004, 996 left"); empty: none shown. Set by
    // whoever hands out the serial numbers.
    void SetSeriesLine(std::string text);
    const std::string& SeriesLine() const { return seriesLine_; }
    kit::Signal<> SeriesLineChanged;
    // While chip records wait to be written (RecordsWaiting.cpp): the
    // warning line says how many, and with records/stopWhenUnwritable the
    // commands that make chips are refused (the command table's
    // precondition).
    std::optional<NotStarted> RecordsRefusal(CommandId id);
    void RecordsWaitingChanged(size_t waiting);
    void RecordOperationEnd(const protocol::Channel& channel, const protocol::OperationEnd& end);
    void RecordUnitReport(const protocol::Channel& channel, const protocol::ReportFrame& frame);
    // Forwards the records to the plant database of the connection string
    // (the setting plant/conninfo, or --plant); empty: none. A string the
    // program may not use (one holding a password) is refused: the error,
    // also shown on the warning line.
    std::optional<std::string> UsePlant(const std::string& conninfo);

    // ---- the jobs the units hold from their last download (UnitJobHooks.cpp) ----
    // What each unit got from its last download, kept in units-job.txt of
    // the program folder; read at start-up.
    UnitJobStore UnitJobs;
    // The job a download would give the units now: nothing without a chosen
    // chip and a loaded image.
    // The settings are collected as the download would collect them; a
    // setting that is no number gives nothing too.
    std::optional<UnitJob> LoadedJob();
    // The job the channel's unit holds, if known (by its port and its
    // identification text).
    std::optional<UnitJob> JobHeldBy(const protocol::Channel& channel) const;
    // The warning when an online unit is known to hold another job than the
    // loaded one; nothing when they agree, nothing is loaded, or no online
    // unit's job is known.
    std::optional<std::string> UnitsJobMismatch();
    // Logs the warning when it has changed since the last time (and a line
    // when it has gone).
    void NoteUnitsJob();

    // The chip selection's dialogs.
    THC32xChipSelFm& ChipSelFm() { return chips_->ChipSelFm; }
    THC32xOptSetFrm& OptSetFrm() { return chips_->OptSetFrm; }

    // The hex views of the image and of the data memory, over snapshots,
    // and the grids that show them.
    image::HexView FlashView;
    image::HexView DataView;
    HexGridView FlashGrid{Controls.Views.HexViewer, FlashView};
    HexGridView DataGrid{Controls.Views.EEPDataView, DataView};
    // The information log as the image functions write it.
    image::InfoLog Log();

private:
    // A forwarding's outcome: the log (once per failure spell) and the
    // warning line (how many records wait).
    void PlantReport(const PlantLink::Status& status);
    // What the command table asks of the form (FormCommands.cpp).
    class CommandStepsOfForm;
    void MakeCommandTable();
    std::unique_ptr<CommandSteps> commandSteps_;
    std::unique_ptr<CommandTable> commands_;
    // What the file, project and chip-selection commands ask of the form
    // (FormFamilies.cpp).
    class JobStepsOfForm;
    void MakeFamilies();
    std::unique_ptr<JobSteps> jobSteps_;
    std::unique_ptr<ChipSelection> chips_;
    std::unique_ptr<FileCommands> files_;
    std::unique_ptr<ProjectCommands> projects_;
    // Reads the firmware file again: why it cannot be sent (its box shown), or nothing.
    std::optional<NotStarted> FirmwareFileRefusal();
    // Online serial numbers (PcSerialNumbers.cpp). Admits the job's scheme
    // in the ledger; refuses, with a box, a scheme that cannot be right, a
    // start inside the numbers taken, an address whose bytes do not land
    // inside the chip's Flash.
    bool PcSerialsAdmitted();
    // The channels about to start that got a value from the ledger; the
    // others are left out, with a log line (and a box when none is left).
    std::vector<protocol::Channel*> PcSerialsPrepared(const std::vector<protocol::Channel*>& channels);
    // Gives the channel the content its chip gets: the shared image, or a
    // copy with the value the ledger set aside for it (Write) or the value
    // it last wrote (Verify). Returns that value as records show it, or "".
    std::string PrepareChipContent(protocol::Channel& ch, SerialUse use);
    // "Read Chip Memory" reads here; the image takes it once complete.
    std::vector<uint8_t> readBackFlash_;
    // A download starts on the channel: what it gives the unit is kept until
    // it ends; until then the unit's job is not known.
    void DownloadStarting(const std::vector<protocol::Channel*>& channels);
    void DownloadEnded(const protocol::Channel& channel, bool succeeded);
    void LoadUnitJobsAtStartup();
    std::array<std::optional<UnitJob>, protocol::kChannelCount> downloading_{};
    std::optional<std::string> jobWarning_;
    std::string repeatedSerials_;  // the plant's last word on repeated serial numbers
    std::string jobName_;
    std::string seriesLine_;
    uint64_t jobLoads_ = 0;  // jobs loaded (the production limit tells a load from a change)
    void SetJobName(const std::string& name);
    void BindHandlers();
    kit::Connections handlers_;  // the controls' events bound to their handlers
    void BindPortEvents();
    // The form's own listeners of the engine's signals: records, read-back.
    void ListenToEngine();
    // The information log's lines, each ended by a newline.
    std::string InfoLogText() const;
    void ApplyChipProtection(protocol::ConfigState& config, uint8_t* option);
    // CollectConfig's steps on the given configuration and option bytes;
    // only with apply do they set anything else.
    void CollectSettings(protocol::ConfigState& config, uint8_t* option, bool apply);
    // One line naming the settings files read, then their problems.
    void LogSettings();
    void InitialWindowState();
    // Start-up step: the firmware file beside the executable.
    void LoadFirmwareAtStartup();
    void LoadFirmwareFile(const std::string& path);
    // Start-up step: find the units and connect them.
    void ConnectUnitsAtStartup();
    std::string LogFileName() const;
    // The information log written as it comes (RunLog.cpp): the file
    // Log/ZOZ_<start>.log and the marker that says this run has not ended.
    void StartRunLog();
    // A clean end: a log of kLogFileMinLines - 1 lines or fewer goes, the
    // marker goes. False when the log could not be written.
    bool EndRunLog();
    // Markers of runs whose process is gone: each said in the log, removed.
    void ReportUncleanEnds();
    std::unique_ptr<kit::LogFile> logFile_;
    std::string runMarker_;
    void CloseAllPorts();
    // Hot-plug (HotPlug.cpp).
    std::string ResolvedPort(const std::string& name) const;
    // The ports there now and the pins that lead to a terminal; nothing when
    // the port source cannot tell.
    std::optional<std::vector<std::string>> PresentPortNames() const;
    // The ports there now count as known: only later arrivals are opened.
    void RememberPresentPorts();
    bool AttachAppearedPort(const std::string& name);
    void RetryHeldPorts(const std::vector<std::string>& present);
    // A port whose unit hung up counts as new at the next look, so that a
    // unit plugged back between two looks is connected again.
    void ForgetPort(const std::string& name);
    // Binds the channel to the port (name: what it is known by; device: the
    // terminal opened) and asks the unit to identify itself. Throws
    // serial::ECommsError when the port cannot be opened.
    void OpenAndIdentify(protocol::Channel& ch, const std::string& name, const std::string& device);
    PortWatch watch_;
    std::vector<serial::HeldPort> heldPorts_;

    MainFormEnv env_;
    kit::Guard guard_;
    // The form's own listeners of Signals (records, read-back).
    std::vector<kit::Connection> listening_;
    std::string programFolder_;
    protocol::Channels channels_;
    bool closed_ = false;
    // 64 KB with its buffer: kept on the heap, replaced whole by every read.
    std::unique_ptr<firmware::FirmwareFile> firmware_;
    // The file read is the demo's simulated firmware, outside the demo.
    bool firmwareIsDemos_ = false;
    std::array<firmware::FirmwareUpgrade, protocol::kChannelCount> upgrades_;
    // Ends a channel's upgrade with the unit's message for the code.
    void FailUpgrade(protocol::Channel& channel, uint8_t code);
};

}  // namespace app
