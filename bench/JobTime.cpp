// A whole automatic-programming job on four simulated units that keep the
// real line's pace (1,000,000 baud, 11 bits a byte) and a real unit's
// device times, run once with replies handed over after the quiet time and
// once with link/replyOnDelimiter, against what the same job needs:
//
//   wire + device = (bytes to the unit + bytes from the unit) x 11 us
//                 + the unit's device times
//   old limit     = wire + device + 5 ms per reply: the quiet time after
//                   which the port's read ends without the setting
//
// also the host's own share of every exchange (from the unit's last reply
// byte to the first byte of the next command, less those 5 ms when the
// reads wait for them) and the UI thread's processor time during the job.
//
//   bench_jobtime [KB [quiet|delimiter]]   (default 512: a 512 KB chip,
//                                           fully written; both ways)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Measure.h"
#include "app/HeadlessLoop.h"
#include "app/MainForm.h"
#include "chips/Catalogue.h"
#include "demo/DemoFirmware.h"
#include "e2e/ChipAndImage.h"
#include "serial/ProgrammerPort.h"
#include "sim/Simulator.h"
#include "support/ScriptedUi.h"

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;
namespace fs = std::filesystem;

constexpr Micros kByteTime{11};
constexpr Micros kQuietTime{5000};
// The simulator writes a line-rate unit's bytes in bursts of about 1 ms.
constexpr Micros kPacedBurstTime{1100};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

using bench::Percentile;
using bench::ThreadCpuSeconds;

std::string ChipOfSize(unsigned kb) {
    for (const chips::CatalogueEntry& e : chips::CatalogueListing())
        if (e.flashSizeKB == kb) return std::string(e.typeName);
    return {};
}

struct Trace {
    std::mutex mutex;
    std::vector<sim::LineTrace> events;
    void Add(const sim::LineTrace& t) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(t);
    }
};

// A channel's real port, with the times its data reached the UI thread and
// its packets were handed over.
class TimedPort : public serial::Port {
public:
    explicit TimedPort(std::unique_ptr<serial::Port> inner) : inner_(std::move(inner)) {
        inner_->OnReceiveData = [this](const uint8_t* data, uint16_t length) {
            received.push_back(Clock::now());
            receivedAt_ = inner_->ReceivedAt();
            if (OnReceiveData) OnReceiveData(data, length);
        };
        inner_->OnReceiveError = [this](uint32_t mask) {
            if (OnReceiveError) OnReceiveError(mask);
        };
        inner_->OnRequestHangup = [this] {
            if (OnRequestHangup) OnRequestHangup();
        };
    }
    const std::string& CommName() const override { return inner_->CommName(); }
    void SetCommName(const std::string& name) override { inner_->SetCommName(name); }
    void OpenPort() override { inner_->OpenPort(); }
    void ClosePort() override { inner_->ClosePort(); }
    bool IsOpen() const override { return inner_->IsOpen(); }
    bool SendData(const uint8_t* data, uint16_t length) override {
        sent.push_back(Clock::now());
        return inner_->SendData(data, length);
    }
    void SetReplyOnDelimiter(bool on) override { inner_->SetReplyOnDelimiter(on); }
    std::vector<Clock::time_point> received, sent;

private:
    std::unique_ptr<serial::Port> inner_;
};

// The latest time in sorted times that is not after t.
std::optional<Clock::time_point> LatestUpTo(const std::vector<Clock::time_point>& times, Clock::time_point t) {
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    if (it == times.begin()) return std::nullopt;
    return *std::prev(it);
}

// One job with the replies handed over one way; 0 when all four chips
// were programmed.
int RunJob(unsigned kb, const std::string& chip, bool onDelimiter) {
    char pattern[] = "/tmp/bench_jobtime.XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const std::string programFolder = folder.string() + "/";

    Trace trace;
    sim::SimulatorOptions options;
    options.dir = folder / "units";
    options.lineRate = true;
    options.times = sim::DeviceTimes::RealUnit();
    options.trace = [&trace](const sim::LineTrace& t) { trace.Add(t); };
    sim::Simulator units(options);
    units.Start();
    demo::WriteFirmwareIfAbsent(programFolder + app::kFirmwareFileName, sim::kDefaultVersion);

    testing_support::ScriptedUi ui;
    kit::EventQueue events;
    kit::SystemClock clock;
    int status = 0;
    {
        app::PortSource ports = app::PortsMatching(events, units.Dir().string() + "/" + sim::kPortPrefix + "*");
        std::vector<TimedPort*> timed(4, nullptr);
        ports.MakePort = [&events, &timed](protocol::ChannelNumber n) {
            auto port = std::make_unique<TimedPort>(serial::MakeProgrammerPort(events));
            timed[n.Index()] = port.get();
            return port;
        };
        app::Settings settings;
        settings.Apply(
            kit::IniFileRead{kit::IniFileState::Read, kit::ParseIni(std::string("[link]\nreplyOnDelimiter = ") +
                                                                        (onDelimiter ? "yes" : "no") + "\n",
                                                                    "bench settings")},
            app::SettingSource::UserFile);
        app::MainForm form(
            app::MainFormEnv{ui, events, clock, programFolder, std::move(ports), {}, std::move(settings)});
        form.FormShow();
        const auto online = [&form] {
            int n = 0;
            for (protocol::Channel& ch : form.AllChannels()) n += ch.ChannelOnline ? 1 : 0;
            return n == 4;
        };
        if (!app::RunHeadless(form, online, std::chrono::seconds(10)) || !testing_support::ChooseChip(form, ui, chip)) {
            std::fprintf(stderr, "the units did not come online or the chip was not chosen\n");
            return 1;
        }
        const std::string hex = programFolder + "image.hex";
        testing_support::WriteHexFile(hex, form.State.Image.FlashStart, size_t{kb} * 1024);
        if (!testing_support::LoadObjectFile(form, ui, hex)) return 1;
        {
            std::lock_guard<std::mutex> lock(trace.mutex);
            trace.events.clear();
        }
        for (TimedPort* port : timed) port->received.clear(), port->sent.clear();

        const double cpu0 = ThreadCpuSeconds();
        const Clock::time_point start = Clock::now();
        form.AutoSpdBtnClick();
        const bool ended = app::RunHeadless(
            form,
            [&form] {
                for (protocol::Channel& ch : form.AllChannels())
                    if (ch.Op.ChannelBusy) return false;
                return true;
            },
            std::chrono::minutes(15));
        const Clock::time_point end = Clock::now();
        const double cpu = ThreadCpuSeconds() - cpu0;
        form.FormClose();

        int ok = 0;
        for (protocol::Channel& ch : form.AllChannels()) ok += ch.Op.ResultCode == 0 ? 1 : 0;
        std::printf("\n== replies handed over %s ==\n", onDelimiter
                                                            ? "at their closing delimiter (link/replyOnDelimiter on)"
                                                            : "after 5 ms of quiet line (the default)");
        std::printf("job: auto, %s (%u KB), 4 channels, line rate 1,000,000 baud x 11 bits, real-unit device times\n",
                    chip.c_str(), kb);
        std::printf("ended: %s, channels ok: %d of 4\n", ended ? "yes" : "NO (time limit)", ok);
        if (!ended || ok != 4) status = 1;

        std::lock_guard<std::mutex> lock(trace.mutex);
        // What each exchange waits for before the host may answer.
        const Micros quiet = onDelimiter ? Micros{0} : kQuietTime;
        Micros worstLimit{0}, worstNeed{0};
        std::vector<double> overheads, readPath, engine, sendPath;
        for (int unit = 0; unit < 4; ++unit) {
            size_t in = 0, out = 0, replies = 0;
            Micros device{0};
            std::vector<Clock::time_point> reads, drains;
            for (const sim::LineTrace& t : trace.events) {
                if (t.unit != unit) continue;
                switch (t.kind) {
                    case sim::LineTrace::Kind::Read:
                        in += t.bytes;
                        reads.push_back(t.at);
                        break;
                    case sim::LineTrace::Kind::Device: device += t.after; break;
                    case sim::LineTrace::Kind::Drained:
                        out += t.bytes;
                        ++replies;
                        drains.push_back(t.at);
                        break;
                }
            }
            const Micros wire = kByteTime * static_cast<int64_t>(in + out);
            const Micros limit = wire + device + kQuietTime * static_cast<int64_t>(replies);
            worstLimit = std::max(worstLimit, limit);
            worstNeed = std::max(worstNeed, wire + device);
            // Where each exchange's time went: the unit's last byte to the
            // UI thread (less the quiet time), the UI thread's handling, and
            // the hand-over to the unit.
            const TimedPort& port = *timed[static_cast<size_t>(unit)];
            // A reply handed over at its closing delimiter may reach the UI
            // thread before the unit's last fill byte has gone (one paced
            // burst later): its drain still belongs to it.
            const Micros lateFill = onDelimiter ? kPacedBurstTime : Micros{0};
            for (size_t i = 0; i < port.sent.size(); ++i) {
                const Clock::time_point sent = port.sent[i];
                const auto received = LatestUpTo(port.received, sent);
                const auto drained = received ? LatestUpTo(drains, *received + lateFill) : std::nullopt;
                const auto read = std::upper_bound(reads.begin(), reads.end(), sent);
                if (!drained || read == reads.end()) continue;
                readPath.push_back(Ms(*received - *drained - quiet));
                engine.push_back(Ms(sent - *received));
                sendPath.push_back(Ms(*read - sent));
                overheads.push_back(Ms(*read - *drained - quiet));
                if (std::getenv("BENCH_VERBOSE") && overheads.back() > 1.0)
                    std::printf("  unit %d exchange %zu: %.3f ms\n", unit, i, overheads.back());
            }
            std::printf(
                "unit %d: %zu bytes out, %zu bytes back, %zu replies; wire %.1f ms + device %.1f ms + quiet %.1f ms"
                " = limit %.1f ms\n",
                unit, in, out, replies, Ms(wire), Ms(device), Ms(kQuietTime * static_cast<int64_t>(replies)),
                Ms(limit));
        }
        const double job = Ms(end - start);
        std::printf("job time %.1f ms; wire + device %.1f ms: %.4f x%s\n", job, Ms(worstNeed), job / Ms(worstNeed),
                    onDelimiter ? " (goal <= 1.02)" : "");
        std::printf("old limit with quiet times %.1f ms: %.4f x%s\n", Ms(worstLimit), job / Ms(worstLimit),
                    onDelimiter ? "" : " (goal <= 1.02)");
        std::printf(
            "host share per exchange%s (%zu exchanges): p50 %.3f ms, p99 %.3f ms, max %.3f ms"
            " (goal p99 < 0.3 ms)\n",
            onDelimiter ? "" : " beyond the 5 ms quiet time", overheads.size(), Percentile(overheads, 0.5),
            Percentile(overheads, 0.99), Percentile(overheads, 1.0));
        const auto split = [](const char* what, const std::vector<double>& v) {
            std::printf("  %-52s p50 %.3f ms, p99 %.3f ms\n", what, Percentile(v, 0.5), Percentile(v, 0.99));
        };
        split(onDelimiter ? "unit's last byte -> UI thread:" : "unit's last byte -> UI thread, beyond the quiet time:",
              readPath);
        split("UI thread: reply handled, next packet handed over:", engine);
        split("handed over -> the unit reads it:", sendPath);
        std::printf("UI thread CPU: %.3f s in %.3f s = %.2f %% of a core (goal < 5 %%)\n", cpu, job / 1000,
                    100 * cpu / (job / 1000));
    }
    units.Stop();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned kb = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 512;
    const std::string chip = ChipOfSize(kb);
    if (chip.empty()) {
        std::fprintf(stderr, "no chip of %u KB in the catalogue\n", kb);
        return 2;
    }
    const std::string way = argc > 2 ? argv[2] : "";
    if (!way.empty() && way != "quiet" && way != "delimiter") {
        std::fprintf(stderr, "the second argument is quiet or delimiter, not '%s'\n", way.c_str());
        return 2;
    }
    int status = 0;
    if (way != "delimiter") status |= RunJob(kb, chip, false);
    if (way != "quiet") status |= RunJob(kb, chip, true);
    return status;
}
