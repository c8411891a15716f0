// A port flooding an offline channel: the window (app core, real serial
// port) bound to a pseudo-terminal whose far end nobody answers from, so
// its channel stays offline, then fed (a) random bytes or (b) a stream of
// small well-formed frames of a foreign unit, either as fast as the
// pseudo-terminal carries them or paced at the line's 100,000 bytes a
// second (1,000,000 baud, 10 bits a byte). Prints:
//   - resident memory sampled every second: start, max, end (goal: flat
//     within 10 MB);
//   - the UI loop's responsiveness: how late the 10 ms tick runs and how
//     long a posted event waits, p50/p99/max;
//   - the log: lines written, lines held in memory, lines in the log file
//     written at closing (every line must reach the file).
//
//
// With --storm, instead: four simulated units programming, while (1) one
// unit's port vanishes and returns over and over during an operation and
// (2) one unit floods bytes without a frame end in answer to a command.
// Each time the channel must end by its time-out with memory bounded, and
// connect and program again afterwards.
//
//   bench_flood [--seconds S] [--paced] [--kind random|frames] [--storm]
//     --seconds S  flood time per kind (default 20)
//     --paced      100,000 bytes a second instead of as fast as possible
//     --kind K     one kind only (default: random, then frames)
//     --storm      the hang-up storm and the flood during an operation
// Exit status 0 when the goals held, 1 otherwise, 2 for bad options.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Measure.h"
#include "app/HeadlessLoop.h"
#include "e2e/ChipAndImage.h"
#include "e2e/FormOnUnits.h"
#include "app/MainForm.h"
#include "demo/DemoFirmware.h"
#include "kit/IntText.h"
#include "protocol/Frame.h"
#include "sim/Simulator.h"
#include "support/FixedClock.h"
#include "support/PtyPair.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

constexpr size_t kPacedBytesPerSecond = 100000;
constexpr long kRssGoalKb = 10 * 1024;

long RssKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

using bench::Percentile;
using bench::ThreadCpuSeconds;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A unit of another model answering the identification: the window says
// it found no unit of its own, one line per delivery.
Bytes ForeignFrame() {
    Bytes p(75, 0);
    p[0] = 0xA3;
    p[1] = 0xA5;
    p[2] = 0x35;
    p[3] = 0x01;
    const std::string text = "Rombex200DUZ V1.0";
    std::copy(text.begin(), text.end(), p.begin() + 22);
    Bytes out(protocol::MaxFrameSize(p.size()));
    out.resize(protocol::EncodeFrame(p.data(), p.size(), out.data()));
    return out;
}

// Feeds the unit's end of the pseudo-terminal on a thread of its own and
// reads away what the window sends.
class Flooder {
public:
    Flooder(int master, bool frames, bool paced) : master_(master), frames_(frames), paced_(paced) {}
    ~Flooder() { Stop(); }
    void Start() {
        thread_ = std::thread([this] { Run(); });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    uint64_t Written() const { return written_; }

private:
    void Run() {
        std::mt19937 random(2024);
        const Bytes frame = ForeignFrame();
        Bytes chunk;
        const size_t chunkBytes = paced_ ? kPacedBytesPerSecond / 1000 : 4096;  // paced: one chunk a millisecond
        Clock::time_point next = Clock::now();
        size_t frameAt = 0;
        uint8_t drain[256];
        while (!stop_) {
            while (::read(master_, drain, sizeof drain) > 0) {
            }
            chunk.resize(chunkBytes);
            for (uint8_t& b : chunk) {
                if (frames_) {
                    b = frame[frameAt];
                    frameAt = (frameAt + 1) % frame.size();
                } else {
                    b = static_cast<uint8_t>(random());
                }
            }
            size_t done = 0;
            while (done < chunk.size() && !stop_) {
                const ssize_t n = ::write(master_, chunk.data() + done, chunk.size() - done);
                if (n > 0) {
                    done += static_cast<size_t>(n);
                    written_ += static_cast<uint64_t>(n);
                    continue;
                }
                if (n < 0 && errno != EAGAIN && errno != EINTR) return;
                pollfd p{master_, POLLOUT, 0};
                ::poll(&p, 1, 10);
            }
            if (paced_) {
                next += std::chrono::milliseconds(1);
                std::this_thread::sleep_until(next);
            }
        }
    }

    int master_;
    bool frames_;
    bool paced_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> written_{0};
    std::thread thread_;
};

// Posts an event every 10 ms with its time, to see how long the UI thread
// leaves it waiting.
class Prober {
public:
    explicit Prober(kit::EventQueue& events) : events_(events) {}
    ~Prober() { Stop(); }
    void Start() {
        thread_ = std::thread([this] {
            while (!stop_) {
                const Clock::time_point posted = Clock::now();
                events_.post([this, posted] {
                    std::lock_guard<std::mutex> lock(mutex_);
                    waits_.push_back(Ms(Clock::now() - posted));
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::vector<double> Waits() {
        std::lock_guard<std::mutex> lock(mutex_);
        return waits_;
    }

private:
    kit::EventQueue& events_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<double> waits_;
    std::thread thread_;
};

size_t CountLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

struct Figures {
    long rssStart = 0, rssMax = 0, rssEnd = 0;
    std::vector<double> tickLate, eventWait;
    double cpu = 0, seconds = 0;
    uint64_t bytes = 0;
    uint64_t linesWritten = 0;
    size_t linesInMemory = 0;
    size_t linesInFile = 0;
    uintmax_t fileBytes = 0;
    bool offline = true;
};

// One flood of one kind on a fresh window.
Figures Flood(bool frames, bool paced, int seconds) {
    testing_support::TempDir dir;
    testing_support::PtyPair pty;
    testing_support::ScriptedUi ui;
    testing_support::FixedClock clock;
    kit::EventQueue events;
    Figures f;
    // The port under a name of its own so that the scan finds only it.
    fs::create_directory(dir.path() / "ports");
    fs::create_symlink(pty.slavePath(), dir.path() / "ports" / "ttyFLOOD0");
    demo::WriteFirmwareIfAbsent(dir.folder() + app::kFirmwareFileName, sim::kDefaultVersion);
    app::MainForm form(app::MainFormEnv{ui, events, clock, dir.folder(),
                                        app::PortsMatching(events, (dir.path() / "ports").string() + "/ttyFLOOD*")});
    form.FormShow();
    app::RunHeadless(
        form, [] { return false; }, std::chrono::milliseconds(300));

    Flooder flooder(pty.master(), frames, paced);
    Prober prober(events);
    f.rssStart = f.rssMax = RssKb();
    const double cpu0 = ThreadCpuSeconds();
    const Clock::time_point start = Clock::now();
    const Clock::time_point until = start + std::chrono::seconds(seconds);
    flooder.Start();
    prober.Start();
    // The UI loop as the headless loop runs it, timing each tick.
    Clock::time_point nextTick = start + app::kTimer1Interval;
    Clock::time_point nextSample = start + std::chrono::seconds(1);
    for (;;) {
        form.ProcessEvents();
        Clock::time_point now = Clock::now();
        if (now >= nextTick) {
            f.tickLate.push_back(Ms(now - nextTick));
            form.Invoke([&form] { form.Timer1Timer(); });
            nextTick += app::kTimer1Interval;
            if (nextTick <= now) nextTick = now + app::kTimer1Interval;
        }
        if (now >= nextSample) {
            f.rssMax = std::max(f.rssMax, RssKb());
            nextSample += std::chrono::seconds(1);
        }
        if (now >= until) break;
        now = Clock::now();
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(nextTick, until) - now);
        events.waitFor(std::max(wait, std::chrono::milliseconds(1)));
    }
    flooder.Stop();
    prober.Stop();
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    f.cpu = ThreadCpuSeconds() - cpu0;
    app::RunHeadless(
        form, [] { return false; }, std::chrono::milliseconds(200));  // what is still queued
    f.rssEnd = RssKb();
    f.rssMax = std::max(f.rssMax, f.rssEnd);
    f.eventWait = prober.Waits();
    f.bytes = flooder.Written();
    f.offline = !form.Channel(protocol::ChannelNumber(1)).ChannelOnline;
    f.linesWritten = form.Controls.Log.InfoMemo.lineCount();
    f.linesInMemory = form.Controls.Log.InfoMemo.lines().size();
    form.FormClose();
    for (const auto& entry : fs::directory_iterator(dir.path() / "Log")) {
        if (entry.path().filename().string().rfind("ZOZ_", 0) != 0 || entry.path().extension() != ".log") continue;
        f.linesInFile += CountLines(entry.path());
        f.fileBytes += entry.file_size();
    }
    return f;
}

bool Report(const char* kind, bool paced, const Figures& f) {
    std::printf("\nflood: %s, %s, %.0f s, %.1f MB written (%.0f KB/s)\n", kind,
                paced ? "paced at 100,000 bytes/s" : "as fast as the pseudo-terminal carries it", f.seconds,
                static_cast<double>(f.bytes) / 1e6, static_cast<double>(f.bytes) / 1024 / f.seconds);
    const long growth = f.rssMax - f.rssStart;
    const bool flat = growth <= kRssGoalKb;
    std::printf("RSS: start %ld KB, max %ld KB, end %ld KB: growth %ld KB (goal within %ld KB): %s\n", f.rssStart,
                f.rssMax, f.rssEnd, growth, kRssGoalKb, flat ? "yes" : "NO");
    std::printf("10 ms tick late: p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu ticks)\n", Percentile(f.tickLate, 0.5),
                Percentile(f.tickLate, 0.99), Percentile(f.tickLate, 1.0), f.tickLate.size());
    std::printf("posted event waits: p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu events)\n",
                Percentile(f.eventWait, 0.5), Percentile(f.eventWait, 0.99), Percentile(f.eventWait, 1.0),
                f.eventWait.size());
    std::printf("UI thread CPU: %.1f %% of a core\n", 100 * f.cpu / f.seconds);
    const bool allLines = f.linesInFile == f.linesWritten;
    std::printf("log: %llu lines written, %zu held in memory, %zu in the log file (%.1f MB): %s\n",
                static_cast<unsigned long long>(f.linesWritten), f.linesInMemory, f.linesInFile,
                static_cast<double>(f.fileBytes) / 1e6, allLines ? "every line reached the file" : "LINES MISSING");
    std::printf("channel stayed offline: %s\n", f.offline ? "yes" : "NO");
    std::fflush(stdout);
    return flat && allLines && f.offline;
}

// The four units programming a chip each; true when every channel ended
// and those in ok ended OK.
bool ProgramOnce(testing_support::FormOnUnits& floor, const std::vector<int>& ok) {
    for (int unit = 0; unit < 4; ++unit) floor.units.SetChip(unit, sim::ChipKind::Blank);
    floor.form->AutoSpdBtnClick();
    const bool ended = floor.RunUntil([&floor] {
        for (protocol::Channel& ch : floor.form->AllChannels())
            if (ch.Op.ChannelBusy) return false;
        return true;
    });
    bool good = ended;
    for (int unit : ok) good &= floor.Channel(unit + 1).Op.ResultCode == 0;
    return good;
}

bool Reconnect(testing_support::FormOnUnits& floor) {
    for (int unit = 0; unit < 4; ++unit) {
        floor.units.Clear(unit);
        if (!floor.Channel(unit + 1).ChannelOnline) floor.units.Plug(unit);
    }
    floor.form->BitBtnFindDevClick();
    return floor.RunUntil([&floor] { return floor.OnlineCount() == 4; });
}

const char* Verdict(bool ok) { return ok ? "yes" : "NO"; }

bool Storm() {
    testing_support::FormOnUnits floor;
    floor.Show();
    if (!floor.RunUntil([&floor] { return floor.OnlineCount() == 4; }) ||
        !testing_support::ChooseChip(*floor.form, floor.ui, "HC32F002C4PZ")) {
        std::fprintf(stderr, "bench_flood: the units did not come online\n");
        return false;
    }
    const std::string hex = floor.dir.folder() + "image.hex";
    testing_support::WriteHexFile(hex, floor.form->State.Image.FlashStart, 8 * 1024);
    if (!testing_support::LoadObjectFile(*floor.form, floor.ui, hex)) return false;
    floor.form->Controls.Chip.ChkBoxEnROP.setChecked(false);
    if (!ProgramOnce(floor, {0, 1, 2, 3})) {
        std::fprintf(stderr, "bench_flood: the first chips failed\n");
        return false;
    }
    bool ok = true;
    protocol::Channel& ch1 = floor.Channel(1);

    // (1) The port of unit 0 vanishes and comes back every 20 ms while its
    // blank check waits for a slow unit.
    std::string why;
    floor.units.AddFault(0, *sim::ParseFault("delay=60000", "", why));
    for (int unit = 0; unit < 4; ++unit) floor.units.SetChip(unit, sim::ChipKind::Blank);
    const long rssStart = RssKb();
    long rssMax = rssStart;
    floor.form->AutoSpdBtnClick();
    const Clock::time_point start = Clock::now();
    int cycles = 0;
    while (ch1.Op.ChannelBusy && Clock::now() - start < std::chrono::seconds(60)) {
        floor.units.Unplug(0);
        floor.RunFor(std::chrono::milliseconds(10));
        floor.units.Plug(0);
        floor.RunFor(std::chrono::milliseconds(10));
        ++cycles;
        if (cycles % 50 == 0) rssMax = std::max(rssMax, RssKb());
    }
    const double endedAfter = std::chrono::duration<double>(Clock::now() - start).count();
    const bool timedOut = !ch1.Op.ChannelBusy && ch1.Op.ResultCode != 0;
    bool othersDone = true;
    for (int n = 2; n <= 4; ++n) othersDone &= !floor.Channel(n).Op.ChannelBusy && floor.Channel(n).Op.ResultCode == 0;
    const bool back = Reconnect(floor) && ProgramOnce(floor, {0, 1, 2, 3});
    rssMax = std::max(rssMax, RssKb());
    std::printf("\nstorm: unit 0's port vanished and came back %d times during its operation\n", cycles);
    std::printf(
        "channel 1 ended by its time-out: %s, after %.1f s; others OK: %s; RSS start %ld KB, max %ld KB "
        "(+%ld KB); connected and programmed again: %s\n",
        Verdict(timedOut), endedAfter, Verdict(othersDone), rssStart, rssMax, rssMax - rssStart, Verdict(back));
    ok &= timedOut && othersDone && back && rssMax - rssStart <= kRssGoalKb;

    // (2) Unit 0 answers the blank check with 16 KB without a frame end,
    // more than the channel's receive buffer holds.
    floor.units.AddFault(0, *sim::ParseFault("flood", "", why));
    const long rssBefore = RssKb();
    const Clock::time_point floodStart = Clock::now();
    const bool othersOk = ProgramOnce(floor, {1, 2, 3});
    const double floodEnded = std::chrono::duration<double>(Clock::now() - floodStart).count();
    const bool floodTimedOut =
        !ch1.Op.ChannelBusy && ch1.Op.ResultCode != 0 && ch1.Link.RxCount <= protocol::kRxBufferSize;
    const bool again = Reconnect(floor) && ProgramOnce(floor, {0, 1, 2, 3});
    std::printf("\nflood during an operation: unit 0 sent %zu bytes without a frame end\n", sim::kFloodBytes);
    std::printf(
        "channel 1 ended by its time-out: %s, after %.1f s; others OK: %s; RSS %ld -> %ld KB; connected and "
        "programmed again: %s\n",
        Verdict(floodTimedOut), floodEnded, Verdict(othersOk), rssBefore, RssKb(), Verdict(again));
    std::fflush(stdout);
    return ok && floodTimedOut && othersOk && again;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 20;
    bool paced = false;
    std::vector<std::string> kinds = {"random", "frames"};
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--storm") {
            return Storm() ? 0 : 1;
        } else if (name == "--paced") {
            paced = true;
        } else if (name == "--seconds" && i + 1 < argc && kit::TryStrToInt(argv[i + 1]).value_or(0) > 0) {
            seconds = *kit::TryStrToInt(argv[++i]);
        } else if (name == "--kind" && i + 1 < argc &&
                   (std::strcmp(argv[i + 1], "random") == 0 || std::strcmp(argv[i + 1], "frames") == 0)) {
            kinds = {argv[++i]};
        } else {
            std::fprintf(stderr, "usage: bench_flood [--seconds S] [--paced] [--kind random|frames] [--storm]\n");
            return 2;
        }
    }
    bool ok = true;
    for (const std::string& kind : kinds) ok &= Report(kind.c_str(), paced, Flood(kind == "frames", paced, seconds));
    return ok ? 0 : 1;
}
