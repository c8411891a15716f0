/*
 * Runs simulated units, each behind a pseudo-terminal line, on one background thread, and paces
 * bytes in and out at the line rate when one is set. Start builds the directory, the wake pipe and
 * the lines, then launches Run. Each Run pass services every line: due frames go to its unit, due
 * emissions go onto the wire, and what may go is written. Run then finds the earliest deadline and
 * waits in ppoll on the wake pipe and the port masters until that deadline. ReadLine frames the
 * input and drops what arrives while the unit is deaf after sending. Control calls take mutex_
 * through WithLine and then Wake the loop, which holds the mutex except while polling.
 */
#include "sim/Simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

// Largest amount of data read per call; ReadLine's buffer is one byte larger for the packet-mode
// status byte.
constexpr size_t kReadChunk = 4096;
constexpr size_t kWriteChunk = 4096;
// Service drops a whole emission that would push the unsent bytes past this, and WriteWire
// compacts the wire once this many bytes have gone out.
constexpr size_t kMaxPendingOutput = 1 << 20;  // what a unit queues for a port nobody reads
// Paced output leaves in bursts of about a millisecond, as a USB serial
// adapter delivers it, rather than one system call per byte.
constexpr size_t kPacedBurst = 91;

}  // namespace

Simulator::Simulator(SimulatorOptions options) : options_(std::move(options)) {}

// Destruction stops the thread and releases the ports, the pipe and a directory Start made.
Simulator::~Simulator() { Stop(); }

std::filesystem::path Simulator::PortPath(int unit) const {
    return dir_ / (std::string(kPortPrefix) + std::to_string(unit));
}

void Simulator::Start() {
    // A second Start while the thread runs is refused; after Stop the thread is joined, so Start
    // may run again.
    if (thread_.joinable()) throw std::runtime_error("the simulator is already running");
    if (options_.units < 1 || options_.units > kMaxUnits)
        throw std::runtime_error("the number of units must be 1 to " + std::to_string(kMaxUnits));
    const std::string identity = options_.model + " " + options_.version;
    if (!IsIdentityText(identity))
        throw std::runtime_error("the identity text '" + identity + "' must be printable and at most 50 characters");
    // Any failure while building undoes what was made through Stop, which checks each descriptor
    // and copes with an empty lines_, then rethrows.
    try {
        if (options_.dir.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "rombexzoz-sim-XXXXXX").string();
            // mkdtemp replaces the trailing X characters in place, so pattern then names the
            // directory it made.
            if (!mkdtemp(pattern.data())) throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
            dir_ = pattern;
            madeDir_ = true;
        } else {
            dir_ = options_.dir;
            // create_directories returns true only when it made the directory, so Stop removes
            // only a directory this call created.
            madeDir_ = std::filesystem::create_directories(dir_);
        }
        int fds[2];
        // The pipe is nonblocking so Wake never stalls a caller and Run can drain it until a read
        // fails.
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
        // One Line per unit, indexed by unit number; UnitOf relies on lines_ being this contiguous
        // vector.
        lines_ = std::vector<Line>(static_cast<size_t>(options_.units));
        for (int i = 0; i < options_.units; ++i) {
            Line& line = lines_[static_cast<size_t>(i)];
            line.unit = std::make_unique<Unit>(i, options_.model, options_.version, options_.times, options_.lineRate);
            line.unit->SetTurnaround(options_.turnaround);
            line.pty = std::make_unique<PtyEndpoint>(PortPath(i));
        }
    } catch (...) {
        Stop();
        throw;
    }
    // Reset because a failed Start or an earlier Stop left it true, which would end Run at once.
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
}

// Can run more than once, since each step checks its own state; the thread is joined before lines_
// and the pipe go, because Run uses both.
void Simulator::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Ends a ppoll that has no timeout, so Run sees stopping_.
    Wake();
    if (thread_.joinable()) thread_.join();
    lines_.clear();
    if (wakeRead_ >= 0) close(wakeRead_);
    if (wakeWrite_ >= 0) close(wakeWrite_);
    wakeRead_ = wakeWrite_ = -1;
    if (madeDir_) {
        std::error_code ignored;
        std::filesystem::remove(dir_, ignored);  // only when empty: never someone else's files
        madeDir_ = false;
    }
}

void Simulator::Wake() {
    if (wakeWrite_ < 0) return;
    const uint8_t byte = 1;
    [[maybe_unused]] const ssize_t n = write(wakeWrite_, &byte, 1);  // a full pipe already wakes
}

void Simulator::Run() {
    // The mutex is held for the whole loop except during ppoll, so control calls get in only while
    // the thread waits.
    std::unique_lock<std::mutex> lock(mutex_);
    std::vector<pollfd> fds;
    std::vector<std::pair<size_t, unsigned>> polled;  // line index and generation of each port fd
    while (!stopping_) {
        TimePoint now = Clock::now();
        std::optional<TimePoint> deadline;
        // Entry 0 is always the wake pipe; port entries follow in the order of polled.
        fds.assign(1, pollfd{wakeRead_, POLLIN, 0});
        polled.clear();
        for (size_t i = 0; i < lines_.size(); ++i) {
            Line& line = lines_[i];
            // Servicing before polling acts first on whatever has fallen due, so the deadline
            // reflects only the work left.
            Service(line, now);
            if (const auto d = Deadline(line); d && (!deadline || *d < *deadline)) deadline = d;
            // A disconnected line is still serviced and timed but has no fd to poll.
            if (!line.pty) continue;
            // POLLPRI reports packet-mode status; POLLOUT is asked for only after a write hit
            // EAGAIN, since a writable master would otherwise wake the loop at once.
            const short events = static_cast<short>(POLLIN | POLLPRI | (line.writeBlocked ? POLLOUT : 0));
            fds.push_back(pollfd{line.pty->Master(), events, 0});
            polled.emplace_back(i, line.generation);
        }
        timespec wait{};
        timespec* timeout = nullptr;
        // Without a deadline the wait has no timeout and only I/O or Wake ends it. Example: a
        // deadline 1.5 ms ahead gives tv_sec 0 and tv_nsec 1500000; a deadline already past waits
        // zero.
        if (deadline) {
            const auto left = std::max(*deadline - now, Clock::duration::zero());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait.tv_sec = static_cast<time_t>(ns / 1000000000);
            wait.tv_nsec = static_cast<long>(ns % 1000000000);
            timeout = &wait;
        }
        lock.unlock();
        const int ready = ppoll(fds.data(), fds.size(), timeout, nullptr);
        lock.lock();
        // A timeout or an interrupted wait loops straight back to Service, which handles what
        // became due.
        if (ready <= 0) continue;
        if (fds[0].revents) {
            uint8_t drain[64];
            // Emptying the pipe keeps it from making every later ppoll return at once.
            while (read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        now = Clock::now();
        for (size_t k = 1; k < fds.size(); ++k) {
            Line& line = lines_[polled[k - 1].first];
            // Skips a line whose port changed generation while the lock was released, since a
            // control call may have dropped or replaced it.
            if (!fds[k].revents || line.generation != polled[k - 1].second || !line.pty) continue;
            // Writability only clears the block; the next Service pass does the writing.
            if (fds[k].revents & POLLOUT) line.writeBlocked = false;
            // Hangup and error go to ReadLine too, whose failing read disconnects the line.
            if (fds[k].revents & (POLLIN | POLLPRI | POLLHUP | POLLERR)) ReadLine(line, now);
        }
    }
}

// Reads until the master would block. In packet mode each read starts with a status byte:
// TIOCPKT_DATA means the rest is data, and anything else is a control report.
void Simulator::ReadLine(Line& line, TimePoint now) {
    uint8_t buffer[kReadChunk + 1];
    for (;;) {
        const ssize_t n = read(line.pty->Master(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n <= 0) {  // the line itself failed: the unit drops off
            Disconnect(line);
            return;
        }
        if (buffer[0] != TIOCPKT_DATA) {
            // The front-end purged the port, as it does when it opens and
            // closes it: whatever was under way belongs to the old session.
            if (buffer[0] & (TIOCPKT_FLUSHREAD | TIOCPKT_FLUSHWRITE)) Reset(line);
            continue;
        }
        // count leaves out the status byte.
        const size_t count = static_cast<size_t>(n - 1);
        Trace(line, LineTrace::Kind::Read, now, count);
        TimePoint firstByteAt = now;
        TimePoint arrived = now;
        // Example: if earlier input finishes 2 byte times after now and 10 bytes arrive, they
        // start at now+2 and end at now+12 byte times, and every frame they complete arrives at
        // now+12.
        if (options_.lineRate) {
            // The bytes took the line's time to come in; a frame is there when its last byte is.
            firstByteAt = std::max(line.inboundFreeAt, now);
            line.inboundFreeAt = firstByteAt + DeviceTimes::kByteTime * static_cast<int64_t>(count);
            arrived = line.inboundFreeAt;
        }
        // Leading bytes that start while the unit is still deaf after its own output are counted
        // in lostBytes and never reach the frame reader.
        const size_t lost = LostInTurnaround(line, firstByteAt, count);
        line.lostBytes += lost;
        std::vector<FrameReader::Frame> frames;
        line.reader.Feed(buffer + 1 + lost, count - lost, frames);
        // Every frame this read completes gets the same arrival time, the end of the whole read.
        for (auto& f : frames) line.inbound.push_back({arrived, std::move(f)});
    }
}

// Inbound frames are handled in order, each no earlier than its arrival and the end of the unit's
// earlier replies, so the unit works one frame at a time.
void Simulator::Service(Line& line, TimePoint now) {
    while (!line.inbound.empty()) {
        const TimePoint at = std::max(line.inbound.front().due, line.busyUntil);
        if (at > now) break;
        const FrameReader::Frame frame = std::move(line.inbound.front().frame);
        line.inbound.pop_front();
        auto emissions = line.unit->HandleFrame(frame.status, frame.packet.data(), frame.packet.size());
        // Replies are timed from when handling was due (at), not from now, so a late pass does not
        // shift them.
        Schedule(line, std::move(emissions), at);
    }
    // scheduled is ordered by due time, with the earliest at begin; only emissions already due
    // move to the wire.
    while (!line.scheduled.empty() && line.scheduled.begin()->first <= now) {
        const auto due = line.scheduled.begin()->first;
        Emission e = std::move(line.scheduled.begin()->second);
        line.scheduled.erase(line.scheduled.begin());
        // A hangup disconnects the line, which also clears everything queued for it, so the loop
        // ends here.
        if (e.kind == Emission::Kind::Hangup) {
            Disconnect(line);
            return;
        }
        // Packets are wrapped by FrameBytes; other kinds go out as their raw bytes.
        const Bytes bytes = e.kind == Emission::Kind::Packet ? FrameBytes(e.bytes) : std::move(e.bytes);
        if (line.wire.size() - line.wireAt + bytes.size() > kMaxPendingOutput) continue;
        // When the wire was idle, pacing restarts no earlier than this emission's due time; while
        // bytes are still pending, new ones queue behind them.
        if (line.wireAt == line.wire.size()) line.nextByteAt = std::max(line.nextByteAt, due);
        line.wire.insert(line.wire.end(), bytes.begin(), bytes.end());
    }
    WriteWire(line, now);
}

// busyUntil becomes at least the latest due time among these emissions, so Service holds the next
// frame until this reply is done; an empty list still raises it to from.
void Simulator::Schedule(Line& line, std::vector<Emission> emissions, TimePoint from) {
    TimePoint last = from;
    for (auto& e : emissions) {
        if (options_.trace)
            options_.trace({LineTrace::Kind::Device, UnitOf(line), from, 0,
                            std::chrono::duration_cast<std::chrono::microseconds>(e.after)});
        const TimePoint due = from + e.after;
        last = std::max(last, due);
        line.scheduled.emplace(due, std::move(e));
    }
    line.busyUntil = std::max(line.busyUntil, last);
}

// Writes pending wire bytes until they are all sent, the port blocks, or pacing says the next byte
// is not due yet.
void Simulator::WriteWire(Line& line, TimePoint now) {
    if (!line.pty || line.writeBlocked) return;
    while (line.wireAt < line.wire.size()) {
        size_t n = std::min(line.wire.size() - line.wireAt, kWriteChunk);
        if (options_.lineRate) {
            if (line.nextByteAt > now) return;
            // Example: with nextByteAt 3.5 byte times in the past, due is 3 + 1 = 4, the bytes
            // whose start time has come, including the one starting now.
            const auto due = (now - line.nextByteAt) / DeviceTimes::kByteTime + 1;
            n = std::min(n, static_cast<size_t>(due));
        }
        const ssize_t w = write(line.pty->Master(), line.wire.data() + line.wireAt, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            // EAGAIN makes Run poll for POLLOUT; any other error drops the line.
            line.writeBlocked = errno == EAGAIN;
            if (!line.writeBlocked) Disconnect(line);
            return;
        }
        line.wireAt += static_cast<size_t>(w);
        line.written += static_cast<size_t>(w);
        // nextByteAt advances one byte time per byte written and becomes the start time of the
        // next byte.
        line.nextByteAt += DeviceTimes::kByteTime * w;
        // Runs only once wireAt passes kMaxPendingOutput, so erasing from the front is rare.
        if (line.wireAt >= kMaxPendingOutput) {  // keep only what is still to go
            line.wire.erase(line.wire.begin(), line.wire.begin() + static_cast<std::ptrdiff_t>(line.wireAt));
            line.wireAt = 0;
        }
    }
    // written builds up across calls that stopped early, so the trace and the deaf time cover the
    // whole burst once its last byte has gone.
    if (line.written > 0) {
        Trace(line, LineTrace::Kind::Drained, now, line.written);
        // The unit listens again a turnaround after its last byte left.
        const TimePoint lastByteOut = options_.lineRate ? line.nextByteAt : now;
        line.deafUntil = lastByteOut + line.unit->Turnaround();
    }
    // Reached only with every byte sent, so the wire starts over empty.
    line.written = 0;
    line.wire.clear();
    line.wireAt = 0;
}

// Counts the leading bytes of a read that start before deafUntil. Example: deaf for 2.3 byte times
// rounds up to 3 lost bytes, since the third byte starts at 2 byte times; at exactly 2.0, only 2
// are lost.
size_t Simulator::LostInTurnaround(const Line& line, TimePoint firstByteAt, size_t count) const {
    if (firstByteAt >= line.deafUntil) return 0;
    if (!options_.lineRate) return count;  // the bytes come all at once
    const auto deaf = line.deafUntil - firstByteAt;
    const auto bytes = (deaf + DeviceTimes::kByteTime - std::chrono::nanoseconds(1)) / DeviceTimes::kByteTime;
    return std::min(count, static_cast<size_t>(bytes));
}

// The pointer difference into lines_ gives the unit index, so it works only for a Line held in
// lines_.
int Simulator::UnitOf(const Line& line) const { return static_cast<int>(&line - lines_.data()); }

void Simulator::Trace(const Line& line, LineTrace::Kind kind, TimePoint at, size_t bytes) {
    if (options_.trace) options_.trace({kind, UnitOf(line), at, bytes});
}

// Earliest time the line needs service: the next frame the unit may take, the next scheduled
// emission, or, for paced output, the start of the last byte of the next burst. Example: 200 bytes
// pending gives nextByteAt plus 90 byte times.
std::optional<Simulator::TimePoint> Simulator::Deadline(const Line& line) const {
    std::optional<TimePoint> d;
    const auto consider = [&d](TimePoint t) {
        if (!d || t < *d) d = t;
    };
    if (!line.inbound.empty()) consider(std::max(line.inbound.front().due, line.busyUntil));
    if (!line.scheduled.empty()) consider(line.scheduled.begin()->first);
    const size_t pending = line.wire.size() - line.wireAt;
    if (line.pty && pending > 0 && !line.writeBlocked && options_.lineRate) {
        const size_t burst = std::min(pending, kPacedBurst);
        consider(line.nextByteAt + DeviceTimes::kByteTime * static_cast<int64_t>(burst - 1));
    }
    return d;
}

// Drops everything in flight but keeps the unit, pty, generation, lostBytes and the pacing times
// nextByteAt and inboundFreeAt.
void Simulator::Reset(Line& line) {
    line.reader.Reset();
    line.inbound.clear();
    line.scheduled.clear();
    line.wire.clear();
    line.wireAt = 0;
    line.writeBlocked = false;
    line.busyUntil = TimePoint{};
    line.deafUntil = TimePoint{};
}

// Closing the endpoint and bumping generation makes Run ignore poll results it still holds for the
// old fd.
void Simulator::Disconnect(Line& line) {
    line.pty.reset();
    ++line.generation;
    Reset(line);
}

// Runs f under the mutex, then wakes the loop outside it so Run recomputes deadlines after f's
// change. An unknown unit gets a message without f running or a wake; an empty result means
// success.
std::string Simulator::WithLine(int unit, const std::function<std::string(Line&)>& f) {
    std::string result;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (unit < 0 || unit >= static_cast<int>(lines_.size()))
            return "no unit " + std::to_string(unit) + " (units are 0 to " + std::to_string(lines_.size() - 1) + ")";
        result = f(lines_[static_cast<size_t>(unit)]);
    }
    Wake();
    return result;
}

std::string Simulator::Insert(int unit, ChipKind kind) {
    return WithLine(unit, [&](Line& line) -> std::string {
        if (line.unit->HasChip()) return "unit " + std::to_string(unit) + " already has a chip";
        // The emissions of an insertion are timed from now.
        Schedule(line, line.unit->InsertChip(kind), Clock::now());
        return {};
    });
}

std::string Simulator::Remove(int unit) {
    return WithLine(unit, [&](Line& line) -> std::string {
        if (!line.unit->HasChip()) return "unit " + std::to_string(unit) + " has no chip";
        line.unit->RemoveChip();
        return {};
    });
}

std::string Simulator::SetChip(int unit, ChipKind kind) {
    return WithLine(unit, [&](Line& line) -> std::string {
        if (!line.unit->HasChip()) return "unit " + std::to_string(unit) + " has no chip";
        line.unit->SetChipKind(kind);
        return {};
    });
}

std::string Simulator::SetVersion(int unit, const std::string& version) {
    return WithLine(unit, [&](Line& line) -> std::string {
        // Checks the identity with the unit's current model, the same rule Start applies; an empty
        // version is refused as well.
        if (version.empty() || !IsIdentityText(line.unit->Model() + " " + version))
            return "the identity text must be printable and at most 50 characters";
        line.unit->SetVersion(version);
        return {};
    });
}

std::string Simulator::SetModel(int unit, const std::string& model) {
    return WithLine(unit, [&](Line& line) -> std::string {
        if (!IsIdentityText(model + " " + line.unit->Version()))
            return "the identity text must be printable and at most 50 characters";
        line.unit->SetModel(model);
        return {};
    });
}

std::string Simulator::AddFault(int unit, const Fault& fault) {
    return WithLine(unit, [&](Line& line) -> std::string {
        line.unit->AddFault(fault);
        return {};
    });
}

std::string Simulator::Clear(int unit) {
    return WithLine(unit, [&](Line& line) -> std::string {
        line.unit->ClearFaults();
        return {};
    });
}

std::string Simulator::Unplug(int unit) {
    return WithLine(unit, [&](Line& line) -> std::string {
        if (!line.pty) return "unit " + std::to_string(unit) + " is not plugged in";
        Disconnect(line);
        return {};
    });
}

std::string Simulator::Plug(int unit) {
    return WithLine(unit, [&](Line& line) -> std::string {
        if (line.pty) return "unit " + std::to_string(unit) + " is already plugged in";
        try {
            // Making the endpoint can throw; its message becomes the reply and the line stays
            // unplugged.
            line.pty = std::make_unique<PtyEndpoint>(PortPath(unit));
        } catch (const std::exception& e) {
            return e.what();
        }
        // A new generation and a reset start the session with nothing left from before.
        ++line.generation;
        Reset(line);
        return {};
    });
}

std::string Simulator::PressStart(int unit) {
    return WithLine(unit, [&](Line& line) -> std::string {
        std::vector<Emission> out;
        const std::string error = line.unit->PressStart(out);
        // Emissions are scheduled only when the unit accepted the press.
        if (error.empty()) Schedule(line, std::move(out), Clock::now());
        return error;
    });
}

// Read under the mutex, so the snapshot matches the loop's state; nullopt for an unknown unit.
std::optional<LineStatus> Simulator::Status(int unit) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (unit < 0 || unit >= static_cast<int>(lines_.size())) return std::nullopt;
    const Line& line = lines_[static_cast<size_t>(unit)];
    return LineStatus{unit, line.pty != nullptr, PortPath(unit), line.unit->Status(), line.lostBytes};
}

// f runs with the non-recursive mutex held, so calling a locking member of this simulator from f
// would deadlock.
void Simulator::Inspect(int unit, const std::function<void(const Unit&)>& f) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (unit >= 0 && unit < static_cast<int>(lines_.size())) f(*lines_[static_cast<size_t>(unit)].unit);
}

}  // namespace sim
