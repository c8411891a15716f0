#pragma once
// Simulated programmer units in this process, without pseudo-terminals: a
// port of the program connects to a unit's line by the unit's port name
// and hands it bytes; the units run on one thread of their own, paced as
// the pty simulator paces them, and hand their replies to the connected
// port's receiver on that thread. Works wherever threads do (Windows too).
// The control commands are plain calls, safe from any thread.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/Simulator.h"
#include "sim/UnitLine.h"

namespace sim {

// The names the units' lines go by: kInProcessPortPrefix and the unit's number.
constexpr char kInProcessPortPrefix[] = "SIM";

class InProcessUnits {
public:
    // What a connected port is told, on the units' thread, with the units
    // held still: it must not call back into them.
    struct Receiver {
        std::function<void(const uint8_t* bytes, size_t count)> data;
        std::function<void()> hangup;  // the unit hung up; the connection has ended
    };
    using Connection = uint64_t;

    // options.dir and options.trace are not used.
    explicit InProcessUnits(SimulatorOptions options);
    // Stops the thread; connections still there just end.
    ~InProcessUnits();
    InProcessUnits(const InProcessUnits&) = delete;
    InProcessUnits& operator=(const InProcessUnits&) = delete;

    int UnitCount() const { return static_cast<int>(lines_.size()); }
    std::string PortName(int unit) const;
    // The unit a port name stands for; none for another name.
    std::optional<int> UnitOfPort(const std::string& name) const;

    // The plugged units' port names, in order (what a scan finds), and of
    // those the ones no port holds.
    std::vector<std::string> PresentPorts() const;
    std::vector<std::string> FreePorts() const;

    // Connects a port to the unit's line, which starts afresh. Empty
    // connection and why: no such unit, the unit is unplugged, or another
    // port holds it (a serial port opens once).
    struct Connected {
        std::optional<Connection> connection;
        std::string error;
    };
    Connected Connect(const std::string& portName, Receiver receiver);
    // Ends the connection; on return its receiver is not running and is
    // never called again. Harmless for an ended connection.
    void Disconnect(Connection connection);
    // Bytes written by the connected port, arriving now; false when the
    // connection has ended.
    bool Send(Connection connection, const uint8_t* bytes, size_t count);

    // Control commands, as the pty simulator's. Empty text on success.
    std::string Insert(int unit, ChipKind kind = ChipKind::Blank);
    std::string Remove(int unit);
    std::string AddFault(int unit, const Fault& fault);
    std::string Unplug(int unit);  // the unit hangs up; its port cannot be opened until Plug
    std::string Plug(int unit);
    std::string PressStart(int unit);
    std::optional<UnitStatus> Status(int unit) const;
    // Runs f on the unit while the units are held still (tests).
    void Inspect(int unit, const std::function<void(const Unit&)>& f) const;

private:
    struct Line {
        std::unique_ptr<UnitLine> line;
        bool plugged = true;
        Connection connection = 0;  // 0: no port connected
        Receiver receiver;
    };

    void Run();
    // Delivers what the line has for its port now; the lock is held.
    void ServiceLine(Line& line, UnitLine::TimePoint now);
    void EndConnection(Line& line);
    std::string WithLine(int unit, const std::function<std::string(Line&)>& f);

    SimulatorOptions options_;
    std::vector<Line> lines_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    Connection lastConnection_ = 0;
    std::thread thread_;
};

}  // namespace sim
