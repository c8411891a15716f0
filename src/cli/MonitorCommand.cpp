// `rombexzoz-cli monitor`: starts up as the window does and reports the
// units' own production, the chips they program by themselves after a
// download, until enough chips have been reported or the command is
// interrupted. With --project it downloads that set-up first; with --demo
// the demo units get a fresh chip in their sockets one after another. A
// unit that leaves and comes back is reconnected by the form's hot-plug
// watch; both are reported ("unit" events) and its next chips counted.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/HeadlessLoop.h"
#include "app/MainForm.h"
#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/ConsoleUi.h"
#include "cli/Output.h"
#include "cli/Connecting.h"
#include "cli/Interruption.h"
#include "cli/TraceOptions.h"
#include "demo/DemoOperator.h"
#include "demo/DemoUnits.h"
#include "image/ProjectFile.h"
#include "kit/Clock.h"
#include "kit/IntText.h"
#include "protocol/OperationState.h"
#include "protocol/ProductionReport.h"

namespace cli {

namespace {

// The download is supervised by the engine's own time-outs; this only stops
// a wait that something outside the engine keeps alive.
constexpr std::chrono::minutes kDownloadLimit{30};
// Monitoring has no end of its own: the loop is played in slices of this.
constexpr std::chrono::hours kSlice{1};
// The most chips --count may ask for.
constexpr int64_t kMaxCount = 1'000'000'000;

struct MonitorOptions {
    bool json = false;
    std::string ports;
    bool demo = false;
    std::string project;
    uint64_t count = 0;  // 0: until interrupted
    TraceOptions trace;
};

MonitorOptions ParseMonitorOptions(std::span<const std::string> words) {
    std::vector<OptionSpec> specs = {
        {"json"}, {"ports", true}, {"demo"}, {"project", true}, {"count", true},
    };
    specs.insert(specs.end(), std::begin(kTraceOptionSpecs), std::end(kTraceOptionSpecs));
    const Args args = ParseArgs(words, specs);
    if (!args.positional.empty()) throw UsageError("monitor takes no arguments besides its options");
    MonitorOptions o;
    o.json = args.Has("json");
    o.demo = args.Has("demo");
    o.ports = args.Value("ports");
    if (o.demo && args.Has("ports")) throw UsageError("--ports and --demo exclude each other");
    o.project = args.Value("project");
    if (o.demo && o.project.empty())
        throw UsageError("--demo needs --project FILE.PBK: the demo units program chips only after a download");
    if (args.Has("count")) {
        const auto count = kit::TryStrToInt64(args.Value("count"));
        if (!count || *count < 1 || *count > kMaxCount)
            throw UsageError("--count needs a number of chips from 1 to 1000000000");
        o.count = static_cast<uint64_t>(*count);
    }
    o.trace = ParseTraceOptions(args);
    return o;
}

// Presses "下载" on every online, idle unit and waits until each has ended.
// Returns the exit status of a failed download, or nothing when all went well.
std::optional<int> Download(app::MainForm& form, ConsoleUi&, Output& out, Interruption& interruption) {
    std::array<bool, protocol::kChannelCount> waiting{};
    size_t running = 0;
    std::optional<int> failedChannel;  // the lowest channel whose download failed
    const kit::Connection ends =
        form.Signals.Ended.connect([&](const protocol::Channel& ch, const protocol::OperationEnd& end) {
            if (!std::exchange(waiting[ch.Number.Index()], false)) return;
            --running;
            const int n = ch.Number.Value();
            if (end.Failed) failedChannel = failedChannel ? std::min(*failedChannel, n) : n;
        });
    app::CommandResult result = app::CommandResult::Refused(app::NotStarted::SettingsRefused);
    form.Invoke([&form, &result] { result = form.SpdBtnDownLoadClick(); });
    if (!result.AnyStarted())
        return result.Why == app::NotStarted::NoUnit ? kExitNoUnit : kExitUsage;  // a box has said why
    for (const protocol::ChannelNumber n : result.Started) waiting[n.Index()] = true;
    running = result.Started.size();
    if (!app::RunHeadless(form, interruption.Or([&running] { return running == 0; }), kDownloadLimit))
        return out.Fail(kExitFailed, "the download did not end in time");
    if (interruption.Came()) {
        interruption.EndOperations(form);
        return interruption.ExitStatus();
    }
    if (failedChannel) return out.Fail(kExitFailed, "the download failed on channel " + std::to_string(*failedChannel));
    return std::nullopt;
}

}  // namespace

int RunMonitor(std::span<const std::string> words, CommandContext& context) {
    const MonitorOptions o = ParseMonitorOptions(words);
    Output& out = context.Out(o.json);
    Interruption interruption;

    std::unique_ptr<demo::DemoUnits> demoUnits;
    if (o.demo) demoUnits = std::make_unique<demo::DemoUnits>(context.programFolder);
    ConsoleUi ui(context.err);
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
    ApplyTraceOptions(form, o.trace);

    uint64_t good = 0, failed = 0;
    std::optional<demo::DemoOperator> demoOperator;
    if (demoUnits) demoOperator.emplace(*demoUnits, o.count);
    const kit::Connection reports =
        form.Signals.Reported.connect([&](const protocol::Channel& ch, const protocol::ReportFrame& frame) {
            const protocol::ChannelNumber channel = ch.Number;
            out.Event(JsonObject()
                          .Add("event", "report")
                          .Add("channel", channel.Value())
                          .Add("step", unsigned{frame.Step})
                          .Add("result", unsigned{frame.Result})
                          .Add("position", unsigned{frame.Position})
                          .Add("size", unsigned{frame.Size}));
            if (demoOperator) demoOperator->Reported(channel, frame);
            if (frame.Step != protocol::kReportFinal) return;
            (frame.Result == protocol::kReportSuccess ? good : failed)++;
        });

    ShowAndIdentify(form);
    ReportHeldPorts(form, out);
    // Units that leave and come back (the hot-plug watch reconnects them).
    std::array<bool, protocol::kChannelCount> left{};
    const auto unitEvent = [&out](const protocol::Channel& ch, const char* state, const std::string& words) {
        out.Event(JsonObject()
                      .Add("event", "unit")
                      .Add("channel", ch.Number.Value())
                      .Add("state", state)
                      .Add("port", ch.PortName));
        out.Line("unit on channel " + ch.Number.Text() + " " + words + " (" + ch.PortName + ")");
    };
    const kit::Connection leaving = form.Signals.UnitLeft.connect([&](const protocol::Channel& ch) {
        left[ch.Number.Index()] = true;
        unitEvent(ch, "left", "left");
    });
    const kit::Connection coming = form.Signals.UnitOnline.connect([&](const protocol::Channel& ch) {
        if (std::exchange(left[ch.Number.Index()], false))
            unitEvent(ch, "back", "came back");
        else
            unitEvent(ch, "arrived", "arrived");
    });

    const auto finish = [&](int status) {
        form.FormClose();
        out.FlushMemo();
        return status;
    };
    bool online = false;
    for (const protocol::Channel& ch : form.AllChannels()) online = online || ch.ChannelOnline;
    if (!online) return finish(out.Fail(kExitNoUnit, kNoUnitText));

    if (!o.project.empty()) {
        const uint8_t loaded = form.LoadProjectFile(o.project);
        if (loaded != image::kProjectOk) return finish(kExitUsage);  // unreadable, refused or corrupt: its box said why
        if (const auto status = Download(form, ui, out, interruption)) {
            if (interruption.Came())
                out.Result(JsonObject().Add("event", "result").Add("good", good).Add("failed", failed));
            return finish(*status);
        }
    }

    const auto done = [&] {
        if (interruption.Came() || (o.count != 0 && good + failed >= o.count)) return true;
        if (demoOperator) demoOperator->Tick(form.AllChannels());
        return false;
    };
    while (!app::RunHeadless(form, done, kSlice)) {
    }
    out.Result(JsonObject().Add("event", "result").Add("good", good).Add("failed", failed));
    out.Line("good " + std::to_string(good) + ", failed " + std::to_string(failed) +
             (interruption.Came() ? " (interrupted)" : ""));
    if (interruption.Came()) return finish(interruption.ExitStatus());
    return finish(failed == 0 ? kExitOk : kExitFailed);
}

}  // namespace cli
