// `rombexzoz-cli run OPERATION`: starts up as the window does, chooses the
// chip and loads the image through the window's own handlers, ticks the
// options the arguments name, presses the command's button and plays the UI
// thread until every channel that started has ended.

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/ChipSelectionForm.h"
#include "app/HeadlessLoop.h"
#include "app/MainForm.h"
#include "app/ReadAddressForm.h"
#include "chips/Catalogue.h"
#include "chips/ChipSelection.h"
#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Connecting.h"
#include "cli/ConsoleUi.h"
#include "cli/Interruption.h"
#include "cli/Output.h"
#include "cli/SaveFormat.h"
#include "cli/SettingOptions.h"
#include "cli/TraceOptions.h"
#include "demo/DemoUnits.h"
#include "image/Checksum.h"
#include "image/FileKinds.h"
#include "image/ProjectFile.h"
#include "kit/Clock.h"
#include "kit/System.h"
#include "protocol/OperationState.h"
#include "protocol/ResultText.h"

namespace cli {

namespace {

using Handler = app::CommandResult (app::MainForm::*)();

struct Operation {
    const char* name;
    Handler handler;
    bool needsImage;
    bool needsChip = true;
    size_t arguments = 0;  // words after the operation's name
};

constexpr Operation kOperations[] = {
    {"download", &app::MainForm::SpdBtnDownLoadClick, true},
    {"auto", &app::MainForm::AutoSpdBtnClick, true},
    {"blank", &app::MainForm::SpdBtnBlankChkClick, false},
    {"erase", &app::MainForm::SpdBtnEraseClick, false},
    {"program", &app::MainForm::SpdBtnProgClick, true},
    {"verify", &app::MainForm::SpdBtnVerifyClick, true},
    {"protect", &app::MainForm::SpdBtnWrtOPBClick, false},
    {"read-option", &app::MainForm::ReadOptionByte1Click, false},
    {"reset", &app::MainForm::RestProgrammer1Click, false},
    {"upgrade", &app::MainForm::DoFirmwareUpgrade1Click, false, false},
    {"read-id", &app::MainForm::ReadVA32xxChipID1Click, false},
    {"read-memory", &app::MainForm::ReadChipMemory1Click, false, true, 1},  // OUT
    {"read-address", &app::MainForm::ReadAddress1Click, false, false, 2},   // ADDR LENGTH
};

// Every step of an operation is supervised by the engine's own time-outs;
// this only stops a run that something outside the engine keeps alive.
constexpr std::chrono::hours kRunLimit{4};
// After the restart packets: time for the transmit threads to send them.
constexpr std::chrono::milliseconds kRestartDrain{200};

const Operation* FindOperation(const std::string& name) {
    for (const Operation& op : kOperations)
        if (name == op.name) return &op;
    return nullptr;
}

bool ChipKnown(const std::string& name) {
    for (const chips::CatalogueEntry& entry : chips::CatalogueListing())
        if (entry.typeName == name) return true;
    return false;
}

// The console's answers, with a verify mismatch's box written to the log
// output as well.
class RunUi : public ConsoleUi {
public:
    RunUi(std::ostream& err, Output& out) : ConsoleUi(err), out_(out) {}
    bool askYesAbort(const std::string& text) override {
        out_.Log(text);
        return ConsoleUi::askYesAbort(text);
    }

private:
    Output& out_;
};

// The channels' progress as one line of bars under the log, when standard
// output is a terminal and no JSON is asked for. Log lines are printed over
// it and the line drawn again below them.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream& out) : out_(out) {}

    void Set(int channel, int position, int maximum) {
        bars_[channel - 1] = {position, maximum, true};
        const auto now = std::chrono::steady_clock::now();
        if (now - drawnAt_ < kRedrawPeriod) return;
        drawnAt_ = now;
        Draw();
    }
    void Clear() {
        if (!drawn_) return;
        out_ << "\r\x1b[K" << std::flush;
        drawn_ = false;
    }
    void Draw() {
        std::string line = "\r";
        for (size_t i = 0; i < bars_.size(); ++i) {
            const Bar& b = bars_[i];
            if (!b.shown) continue;
            const int filled = b.maximum > 0 ? std::clamp(b.position * kWidth / b.maximum, 0, kWidth) : 0;
            line += "[" + std::to_string(i + 1) + " " + std::string(static_cast<size_t>(filled), '#') +
                    std::string(static_cast<size_t>(kWidth - filled), '.') + "] ";
        }
        out_ << line << "\x1b[K" << std::flush;
        drawn_ = true;
    }

private:
    static constexpr int kWidth = 12;
    static constexpr std::chrono::milliseconds kRedrawPeriod{100};
    struct Bar {
        int position = 0, maximum = 0;
        bool shown = false;
    };
    std::ostream& out_;
    std::array<Bar, protocol::kChannelCount> bars_{};
    std::chrono::steady_clock::time_point drawnAt_{};
    bool drawn_ = false;
};

// Listens to the started channels: progress while they run, one end each.
class ChannelWatch {
public:
    ChannelWatch(app::MainForm& form, Output& out, ProgressLine* bars) : form_(form), out_(out), bars_(bars) {}

    // The channels the command started, once it has returned: the serial
    // number each chip gets is known by then, and each shows where it stands.
    void Watch(const std::vector<protocol::ChannelNumber>& started) {
        for (const protocol::ChannelNumber n : started) {
            const protocol::Channel& ch = form_.Channel(n);
            const bool serial = !ch.ChipContent.Flash.empty();
            const auto& scheme = form_.Serials.Admitted();
            watched_.push_back(
                {n, serial ? ch.ChipContent.Serial.Text : "", serial && scheme ? scheme->Series : std::string()});
        }
        for (Watched& w : watched_) {
            const protocol::Channel& ch = form_.Channel(w.channel);
            Progress(w, ch);
            // One that ended inside the command (it never got going) ends here.
            if (!ch.Op.ChannelBusy) {
                protocol::OperationEnd end;
                end.Code = ch.Op.ResultCode;
                end.Failed = ch.Op.ResultCode != 0 || ch.Progress.Failed;
                if (end.Code != 0)
                    end.Message = protocol::ResultMessage(w.channel.Value(), end.Code, ch.Op.ChannelState);
                Ended(w, end);
            }
        }
        progress_ = form_.Signals.Progress.connect([this](const protocol::Channel& ch) {
            if (Watched* w = Find(ch.Number)) Progress(*w, ch);
        });
        ends_ = form_.Signals.Ended.connect([this](const protocol::Channel& ch, const protocol::OperationEnd& end) {
            if (Watched* w = Find(ch.Number)) Ended(*w, end);
        });
    }
    // Channels whose command ends as soon as it is sent (the restart): each
    // has ended well.
    void EndAtOnce(const std::vector<protocol::ChannelNumber>& started) {
        for (const protocol::ChannelNumber n : started) {
            watched_.push_back({n, "", ""});
            Ended(watched_.back(), protocol::OperationEnd{});
        }
    }
    size_t Started() const { return watched_.size(); }
    int Ok() const { return ok_; }
    int Failed() const { return failed_; }
    bool AllEnded() const { return static_cast<size_t>(ok_ + failed_) == watched_.size(); }

private:
    struct Watched {
        protocol::ChannelNumber channel;
        std::string serial;  // written into the chip, "" when none
        std::string series;  // the serial's series
        int position = -1, maximum = -1;
        bool ended = false;
    };

    Watched* Find(protocol::ChannelNumber n) {
        for (Watched& w : watched_)
            if (w.channel == n) return &w;
        return nullptr;
    }
    void Progress(Watched& w, const protocol::Channel& ch) {
        const int position = ch.Progress.Position, maximum = ch.Progress.Maximum;
        if (w.ended || (position == w.position && maximum == w.maximum)) return;
        w.position = position;
        w.maximum = maximum;
        if (bars_) bars_->Set(w.channel.Value(), position, maximum);
        out_.Event(JsonObject()
                       .Add("event", "progress")
                       .Add("channel", w.channel.Value())
                       .Add("position", position)
                       .Add("maximum", maximum));
    }
    void Ended(Watched& w, const protocol::OperationEnd& end) {
        if (w.ended) return;
        w.ended = true;
        const bool ok = !end.Failed;
        (ok ? ok_ : failed_)++;
        JsonObject object;
        object.Add("event", "end")
            .Add("channel", w.channel.Value())
            .Add("ok", ok)
            .Add("code", unsigned{end.Code})
            .Add("message", end.Message);
        if (!w.serial.empty()) object.Add("serial", w.serial);
        if (!w.series.empty()) object.Add("series", w.series);
        out_.Event(object);
    }

    app::MainForm& form_;
    Output& out_;
    ProgressLine* bars_;
    std::vector<Watched> watched_;
    int ok_ = 0, failed_ = 0;
    kit::Connection progress_, ends_;
};

struct RunOptions {
    const Operation* operation = nullptr;
    bool json = false;
    std::string chip;
    std::string imagePath;
    std::string project;                 // in place of the chip, the image and the settings
    std::string job;                     // a job's code: its project from the jobs folder, likewise
    std::optional<uint32_t> binAddress;  // where a binary file's first byte goes
    std::string ports;
    bool demo = false;
    int expectUnits = 0;  // at least this many units online and idle, else nothing is sent
    SettingOptions settings;
    TraceOptions trace;
    std::string outFile;      // read-memory
    int outFilter = 0;        // its save format
    std::string readAddress;  // read-address, as typed into the dialog
    std::string readLength;
};

RunOptions ParseRunOptions(std::span<const std::string> words) {
    std::vector<OptionSpec> specs = {{"json"},        {"chip", true}, {"image", true},   {"bin-offset", true},
                                     {"ports", true}, {"demo"},       {"project", true}, {"expect-units", true},
                                     {"job", true}};
    specs.insert(specs.end(), std::begin(kSettingOptionSpecs), std::end(kSettingOptionSpecs));
    specs.insert(specs.end(), std::begin(kTraceOptionSpecs), std::end(kTraceOptionSpecs));
    const Args args = ParseArgs(words, specs);
    RunOptions o;
    o.json = args.Has("json");
    if (args.positional.empty()) throw UsageError("run takes one OPERATION");
    o.operation = FindOperation(args.positional[0]);
    if (!o.operation) throw UsageError("unknown operation '" + args.positional[0] + "'");
    if (args.positional.size() != 1 + o.operation->arguments) {
        if (o.operation->arguments == 0) throw UsageError("run takes one OPERATION");
        throw UsageError(std::string("expected: run ") + o.operation->name +
                         (o.operation->arguments == 1 ? " OUT" : " ADDR LENGTH"));
    }
    if (o.operation->handler == &app::MainForm::ReadChipMemory1Click) {
        o.outFile = args.positional[1];
        o.outFilter = SaveFilterFor(o.outFile, "read-memory");
    }
    if (o.operation->handler == &app::MainForm::ReadAddress1Click) {
        // Checked here, so that nothing is sent for a range that is no number.
        ParseNumberOption("ADDR", args.positional[1]);
        // The dialog's spin edit pulls a length into its bounds; a script gets
        // exactly the bytes it asks for, or a refusal.
        const uint32_t length = ParseNumberOption("LENGTH", args.positional[2]);
        if (length < app::TSetAddressForm::kMinLength || length > app::TSetAddressForm::kMaxLength)
            throw UsageError("LENGTH " + args.positional[2] + ": not a length " +
                             std::to_string(app::TSetAddressForm::kMinLength) + ".." +
                             std::to_string(app::TSetAddressForm::kMaxLength));
        o.readAddress = args.positional[1];
        o.readLength = args.positional[2];
    }
    o.project = args.Value("project");
    o.job = args.Value("job");
    if (args.Has("job") && o.job.empty()) throw UsageError("--job needs a job's code");
    for (const char* option : {"project", "job"}) {
        if (!args.Has(option)) continue;
        std::vector<const char*> names = {"chip", "image", "bin-offset", "rop", option[0] == 'p' ? "job" : "project"};
        names.insert(names.end(), std::begin(kSerialOptionNames), std::end(kSerialOptionNames));
        for (const char* name : names)
            if (args.Has(name))
                throw UsageError(std::string("--") + option + " carries the chip, the image and the settings: no --" +
                                 name);
    }
    const bool fromProject = !o.project.empty() || !o.job.empty();
    o.chip = ChipOption(args);
    if (o.chip.empty() && !fromProject && o.operation->needsChip)
        throw UsageError("run needs --chip NAME, --project FILE.PBK or --job CODE");
    o.imagePath = args.Value("image");
    if (o.operation->needsImage && o.imagePath.empty() && !fromProject)
        throw UsageError(std::string(o.operation->name) + " needs --image FILE");
    if (args.Has("bin-offset")) o.binAddress = ParseNumberOption("bin-offset", args.Value("bin-offset"));
    o.demo = args.Has("demo");
    o.ports = args.Value("ports");
    if (o.demo && args.Has("ports")) throw UsageError("--ports and --demo exclude each other");
    if (args.Has("expect-units")) {
        const uint32_t units = ParseNumberOption("expect-units", args.Value("expect-units"));
        if (units < 1 || units > protocol::kChannelCount)
            throw UsageError("--expect-units needs a number of units from 1 to " +
                             std::to_string(protocol::kChannelCount));
        o.expectUnits = static_cast<int>(units);
    }
    o.settings = ParseSettingOptions(args);
    o.trace = ParseTraceOptions(args);
    return o;
}

// The folder a file is to be written into exists.
bool FolderExists(const std::string& file) {
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::error_code error;
    return folder.empty() || std::filesystem::is_directory(folder, error);
}

// One event per channel that read its chip's identifier.
void ReportChipIds(app::MainForm& form, Output& out) {
    for (protocol::Channel& ch : form.AllChannels()) {
        std::string uid = form.ChipIds[ch.Number.Index()];
        if (uid.empty()) continue;
        if (uid.back() == ' ') uid.pop_back();
        out.Event(JsonObject().Add("event", "uid").Add("channel", ch.Number.Value()).Add("uid", uid));
    }
}

}  // namespace

int RunRun(std::span<const std::string> words, CommandContext& context) {
    const RunOptions o = ParseRunOptions(words);
    Output& out = context.Out(o.json);
    if (!o.chip.empty() && !ChipKnown(o.chip))
        return out.Fail(kExitUsage, "--chip " + o.chip + ": no such chip type (see `chips`)");
    if (!o.imagePath.empty() && image::ObjectFileKind(o.imagePath) == image::FileKind::None)
        return out.Fail(kExitUsage, o.imagePath + ": not a .hex, .s19 or .bin file");
    // An output that cannot be written is found before anything is sent.
    if (!o.outFile.empty() && !FolderExists(o.outFile))
        return out.Fail(kExitUsage, o.outFile + ": cannot be written: no such folder");

    Interruption interruption;  // outlives the form and the demo units: their ends are the clean path
    std::unique_ptr<demo::DemoUnits> demoUnits;
    if (o.demo) demoUnits = std::make_unique<demo::DemoUnits>(context.programFolder);
    RunUi ui(context.err, out);
    ui.OnBox = [&out](const std::string& text) { out.Reason(text); };
    kit::EventQueue events;
    kit::SystemClock clock;
    app::PortSource ports = ChoosePorts(events, demoUnits.get(), o.ports, context.settings);
    app::MainFormEnv env{ui,
                         events,
                         clock,
                         context.programFolder,
                         std::move(ports),
                         context.executableFolder,
                         context.settings,
                         context.unlocked};
    if (demoUnits) env.demoFirmwareFolder = demoUnits->FirmwareFolder();
    app::MainForm form(std::move(env));
    out.FollowMemo(form.Controls.Log.InfoMemo);
    out.FollowWarnings(form.Warnings);
    form.SerialForce = o.settings.force;

    if (!o.chip.empty()) {
        const chips::TypedSelection typed = *chips::SelectTypedName(o.chip);
        ui.AnswerDialog(form.ChipSelFm().dialogName(), [&form, &o, series = typed.seriesIndex](kit::DialogModel&) {
            app::CommitTypedName(form.ChipSelFm(), o.chip, series);
            return kit::ModalResult::Ok;
        });
    }
    // "Read Address": the dialog typed into as the operator would, then OK.
    ui.AnswerDialog(app::TSetAddressForm::kDialogName, [&o](kit::DialogModel& dialog) {
        auto& setAddress = static_cast<app::TSetAddressForm&>(dialog);
        setAddress.EditAddr.setText(o.readAddress);
        setAddress.SpinEditRD.setText(o.readLength);
        setAddress.BitBtnOKClick();
        return kit::ModalResult::Ok;
    });

    ShowAndIdentify(form);
    // Units older than the firmware file are being upgraded: the command
    // waits for them (each upgrade ends by itself, at worst by its time-out).
    const auto upgradesDone = [&form] {
        for (protocol::Channel& ch : form.AllChannels())
            if (ch.Op.ChannelBusy && ch.Op.ChannelState == protocol::StateFirmwareUpgrade) return false;
        return true;
    };
    app::RunHeadless(form, interruption.Or(upgradesDone), kRunLimit);
    ReportSilentUnits(form, context.err);
    ReportHeldPorts(form, out);

    const auto finish = [&](int status) {
        form.FormClose();
        out.FlushMemo();
        return status;
    };
    const auto resultEvent = [&](uint64_t started, int ok, int failed) {
        out.Result(JsonObject()
                       .Add("event", "result")
                       .Add("started", started)
                       .Add("ok", ok)
                       .Add("failed", failed)
                       .Add("onlineCounter", form.State.OnlineCounter));
    };
    if (interruption.Came()) {  // before anything was started
        interruption.EndOperations(form);
        resultEvent(0, 0, 0);
        return finish(interruption.ExitStatus());
    }
    if (!o.project.empty()) {
        // "Load From Project File" after its dialog: chip, settings and buffers from the file.
        const uint8_t loaded = form.LoadProjectFile(o.project);
        if (loaded != image::kProjectOk) return finish(kExitUsage);  // unreadable, refused or corrupt: its box said why
    }
    if (!o.job.empty()) {
        // As the scanner's code: the job's project from the jobs folder.
        const app::JobCodeResult job = form.ScanJobCode(o.job);
        if (job.Refused()) return finish(out.Fail(kExitUsage, job.Message));
        if (job.Outcome != app::JobCodeOutcome::ProjectLoaded)
            return finish(out.Fail(kExitUsage, "--job " + o.job +
                                                   ": not a job's code (--operator and --work-order "
                                                   "name the operator and the work order)"));
    }
    ApplyTraceOptions(form, o.trace);
    // One round of chips: values reserved ahead would only be gaps.
    form.Serials.SetAhead(0);
    if (!o.chip.empty()) {
        form.Invoke([&form] { form.DevButtonClick(); });
        if (!form.State.Image.ChipSelected) return finish(out.Fail(kExitUsage, "--chip " + o.chip + ": not chosen"));
    }
    if (!o.imagePath.empty()) {
        // The window's load command, its file dialog and binary-offset dialog answered from the arguments.
        ui.QueueFile(o.imagePath);
        bool offsetRefused = false;
        ui.AnswerDialog(form.FormOfsAddr().dialogName(), [&form, &o, &offsetRefused](kit::DialogModel&) {
            if (o.binAddress) form.FormOfsAddr().EditOfsAddr.setText(image::Hex8(*o.binAddress));
            form.FormOfsAddr().BitBtn1Click();
            offsetRefused = form.FormOfsAddr().ConvertError.has_value();
            return kit::ModalResult::Ok;
        });
        form.Invoke([&form] { form.FileOpenBtnClick(); });
        // Its box said why; an address the dialog refused loads nothing, and nothing is sent.
        if (offsetRefused || form.LastFileError || !form.State.Image.ImageLoaded) return finish(kExitUsage);
    }
    if (o.project.empty() && o.job.empty()) ApplySettingOptions(form, o.settings);
    if (o.expectUnits > 0) {
        const UnitCount units = CountUnits(form);
        if (units.onlineAndIdle < o.expectUnits)
            return finish(out.Fail(kExitNoUnit, "expected " + std::to_string(o.expectUnits) +
                                                    " units online and idle, found " +
                                                    std::to_string(units.onlineAndIdle) + ": " + units.ports));
    }

    std::optional<ProgressLine> bars;
    kit::Connection clearBars;
    if (!o.json && kit::StdoutIsTerminal()) {
        bars.emplace(context.out);
        clearBars = out.BeforeLogLines.connect([&bars] { bars->Clear(); });
    }
    ChannelWatch watch(form, out, bars ? &*bars : nullptr);
    const bool restart = o.operation->handler == &app::MainForm::RestProgrammer1Click;
    // A handler that stopped on a setting that is no number returns nothing: its box said why.
    app::CommandResult result = app::CommandResult::Refused(app::NotStarted::SettingsRefused);
    form.Invoke([&form, &o, &result] { result = (form.*(o.operation->handler))(); });

    if (!result.AnyStarted()) {
        switch (result.Why) {
            case app::NotStarted::NoUnit:
                // The handler's box said so; the restart and the upgrade say it here too.
                if (restart || o.operation->handler == &app::MainForm::DoFirmwareUpgrade1Click)
                    return finish(out.Fail(kExitNoUnit, kNoUnitText));
                return finish(kExitNoUnit);
            case app::NotStarted::Locked: return finish(kExitLocked);
            default: return finish(kExitUsage);  // the handler's box said what was wrong
        }
    }
    if (restart) {
        app::RunHeadless(
            form, [] { return false; }, kRestartDrain);
        watch.EndAtOnce(result.Started);
        out.Result(JsonObject()
                       .Add("event", "result")
                       .Add("started", static_cast<uint64_t>(result.Started.size()))
                       .Add("ok", static_cast<uint64_t>(result.Started.size()))
                       .Add("failed", 0)
                       .Add("onlineCounter", form.State.OnlineCounter));
        return finish(kExitOk);
    }
    watch.Watch(result.Started);
    bool ended = app::RunHeadless(form, interruption.Or([&watch] { return watch.AllEnded(); }), kRunLimit);
    if (interruption.Came()) {
        interruption.EndOperations(form);
        ended = watch.AllEnded();
    }
    if (bars) {
        bars->Draw();
        context.out << '\n';
    }
    if (!ended) return finish(out.Fail(kExitFailed, "the channels did not end in time"));
    if (o.operation->handler == &app::MainForm::ReadVA32xxChipID1Click) ReportChipIds(form, out);
    if (!o.outFile.empty() && watch.Failed() == 0 && !interruption.Came()) {
        // The window's save command, its dialog answered with OUT.
        ui.QueueFile(o.outFile, o.outFilter);
        form.Invoke([&form] { form.FileSaveBtnClick(); });
        if (form.LastFileError) return finish(out.Fail(kExitUsage, form.LastFileError->Text()));
        out.Line("Saved the chip's Flash to " + o.outFile);
    }
    resultEvent(watch.Started(), watch.Ok(), watch.Failed());
    out.Line("started " + std::to_string(watch.Started()) + ", ok " + std::to_string(watch.Ok()) + ", failed " +
             std::to_string(watch.Failed()) + ", online counter " + std::to_string(form.State.OnlineCounter));
    if (interruption.Came()) return finish(interruption.ExitStatus());
    return finish(watch.Failed() == 0 ? kExitOk : kExitFailed);
}

}  // namespace cli
