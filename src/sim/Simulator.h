#pragma once
// N programmer units, each on its own pseudo-terminal published as
// DIR/ttyRBX<n>. One thread serves all lines (poll over the masters); the
// control commands are plain calls, safe from any thread, so a test can run
// the simulator in-process as well as through the executable.
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/DeviceTimes.h"
#include "sim/Faults.h"
#include "sim/FrameReader.h"
#include "sim/PtyEndpoint.h"
#include "sim/SampleFirmware.h"
#include "sim/Unit.h"

namespace sim {

constexpr char kPortPrefix[] = "ttyRBX";
constexpr char kDefaultVersion[] = "V2.14";
constexpr int kMaxUnits = 32;

// What the line of a unit saw, for timing a job (benchmarks).
struct LineTrace {
    enum class Kind {
        Read,     // bytes read from the front-end
        Device,   // a reply scheduled: `after` is the unit's time for the command
        Drained,  // every byte the unit had to send is written
    };
    Kind kind;
    int unit;
    std::chrono::steady_clock::time_point at;
    size_t bytes = 0;                    // Read: bytes read; Drained: bytes written since the last drain
    std::chrono::microseconds after{0};  // Device
};

struct SimulatorOptions {
    std::filesystem::path dir;  // empty: a fresh temporary folder, removed again at Stop
    int units = 4;
    std::string model = kModelName;
    std::string version = kDefaultVersion;
    bool lineRate = false;  // pace bytes at 1,000,000 baud 8N2 and wait the chip-in delay
    DeviceTimes times;      // per operation; all zero by default
    // Each unit's pause after its last sent byte before it listens again
    // (Unit::SetTurnaround); 0: none.
    std::chrono::microseconds turnaround{0};
    // Called on the simulator's thread, with the simulator held still.
    std::function<void(const LineTrace&)> trace;
};

struct LineStatus {
    int unit = 0;
    bool plugged = false;
    std::filesystem::path port;
    UnitStatus unitStatus;
    uint64_t lostBytes = 0;  // bytes that arrived within the unit's turnaround
};

class Simulator {
public:
    explicit Simulator(SimulatorOptions options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the lines and starts serving. Throws std::runtime_error (with
    // nothing left behind) when the folder, a pair or a link cannot be made.
    void Start();
    // Stops serving, closes every line and removes the links (and the
    // folder when the simulator made it). Harmless when not running.
    void Stop();

    const std::filesystem::path& Dir() const { return dir_; }
    std::filesystem::path PortPath(int unit) const;
    int UnitCount() const { return static_cast<int>(lines_.size()); }

    // Control commands. unit is the number in the port's name (0..N-1).
    // Each returns an empty text on success, otherwise why nothing changed.
    std::string Insert(int unit, ChipKind kind = ChipKind::Blank);
    std::string Remove(int unit);
    std::string SetChip(int unit, ChipKind kind);
    std::string SetVersion(int unit, const std::string& version);
    std::string SetModel(int unit, const std::string& model);
    std::string AddFault(int unit, const Fault& fault);
    std::string Clear(int unit);
    std::string Unplug(int unit);  // the unit hangs up: its port and link disappear
    std::string Plug(int unit);    // a new port under the same link
    std::string PressStart(int unit);
    std::optional<LineStatus> Status(int unit) const;

    // Runs f on the unit while the simulator holds it still (tests).
    void Inspect(int unit, const std::function<void(const Unit&)>& f) const;

private:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    struct Line {
        std::unique_ptr<Unit> unit;
        std::unique_ptr<PtyEndpoint> pty;
        unsigned generation = 0;  // changes with every plug and unplug
        FrameReader reader;
        struct Inbound {
            TimePoint due;
            FrameReader::Frame frame;
        };
        std::deque<Inbound> inbound;
        std::multimap<TimePoint, Emission> scheduled;
        Bytes wire;         // bytes on their way out
        size_t wireAt = 0;  // the first byte not yet written
        TimePoint nextByteAt{};
        TimePoint inboundFreeAt{};
        TimePoint busyUntil{};
        TimePoint deafUntil{};  // the unit's turnaround after its last sent byte
        bool writeBlocked = false;
        size_t written = 0;      // since the wire last drained
        uint64_t lostBytes = 0;  // arrived within the unit's turnaround
    };

    void Run();
    void Service(Line& line, TimePoint now);
    void Schedule(Line& line, std::vector<Emission> emissions, TimePoint from);
    void WriteWire(Line& line, TimePoint now);
    void ReadLine(Line& line, TimePoint now);
    // How many of count bytes, the first arriving at firstByteAt, come
    // within the unit's turnaround and are lost.
    size_t LostInTurnaround(const Line& line, TimePoint firstByteAt, size_t count) const;
    std::optional<TimePoint> Deadline(const Line& line) const;
    void Reset(Line& line);
    int UnitOf(const Line& line) const;
    void Trace(const Line& line, LineTrace::Kind kind, TimePoint at, size_t bytes);
    void Disconnect(Line& line);
    void Wake();
    // Checks the unit number; locks; runs f; wakes the loop.
    std::string WithLine(int unit, const std::function<std::string(Line&)>& f);

    SimulatorOptions options_;
    std::filesystem::path dir_;
    bool madeDir_ = false;
    std::vector<Line> lines_;
    mutable std::mutex mutex_;
    bool stopping_ = false;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::thread thread_;
};

}  // namespace sim
