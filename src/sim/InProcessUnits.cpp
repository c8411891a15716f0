/*
 * Runs every simulated unit on one background thread, with mutex_ guarding all line state. Send
 * hands a port's bytes to its unit's line and wakes the thread; Run then services every line,
 * passes its output to the connected receiver, and sleeps until the earliest line deadline or the
 * next wake. Control calls go through WithLine, which locks, changes the line and wakes the thread
 * so it works out its deadlines again. Each connection gets a new number from an increasing
 * counter; 0 means no port is connected.
 */
#include "sim/InProcessUnits.h"

#include <charconv>
#include <stdexcept>

namespace sim {

InProcessUnits::InProcessUnits(SimulatorOptions options) : options_(std::move(options)) {
    if (options_.units < 1 || options_.units > kMaxUnits)
        throw std::runtime_error("the number of units must be 1 to " + std::to_string(kMaxUnits));
    const std::string identity = options_.model + " " + options_.version;
    if (!IsIdentityText(identity))
        throw std::runtime_error("the identity text '" + identity + "' must be printable and at most 50 characters");
    // lines_ is sized only here, before the thread starts, so Run finds every line in place and
    // UnitCount needs no lock.
    lines_.resize(static_cast<size_t>(options_.units));
    for (int i = 0; i < options_.units; ++i) {
        auto unit = std::make_unique<Unit>(i, options_.model, options_.version, options_.times, options_.lineRate);
        unit->SetTurnaround(options_.turnaround);
        lines_[static_cast<size_t>(i)].line = std::make_unique<UnitLine>(std::move(unit), options_.lineRate);
    }
    thread_ = std::thread([this] { Run(); });
}

InProcessUnits::~InProcessUnits() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so Run, which checks it holding the lock, cannot miss the following
        // notify and block for good.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::string InProcessUnits::PortName(int unit) const { return kInProcessPortPrefix + std::to_string(unit); }

std::optional<int> InProcessUnits::UnitOfPort(const std::string& name) const {
    const std::string prefix = kInProcessPortPrefix;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    int unit = -1;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, unit);
    // Comparing with PortName refuses forms from_chars accepts but PortName never makes, such as
    // "SIM01" for unit 1.
    if (error != std::errc{} || end != last || unit < 0 || unit >= UnitCount() || PortName(unit) != name)
        return std::nullopt;
    return unit;
}

std::vector<std::string> InProcessUnits::PresentPorts() const {
    std::vector<std::string> names;
    std::lock_guard<std::mutex> lock(mutex_);
    for (int u = 0; u < UnitCount(); ++u)
        if (lines_[static_cast<size_t>(u)].plugged) names.push_back(PortName(u));
    return names;
}

std::vector<std::string> InProcessUnits::FreePorts() const {
    std::vector<std::string> names;
    std::lock_guard<std::mutex> lock(mutex_);
    for (int u = 0; u < UnitCount(); ++u) {
        const Line& line = lines_[static_cast<size_t>(u)];
        if (line.plugged && line.connection == 0) names.push_back(PortName(u));
    }
    return names;
}

InProcessUnits::Connected InProcessUnits::Connect(const std::string& portName, Receiver receiver) {
    const auto unit = UnitOfPort(portName);
    if (!unit) return {std::nullopt, "no simulated unit has the port " + portName};
    std::lock_guard<std::mutex> lock(mutex_);
    Line& line = lines_[static_cast<size_t>(*unit)];
    if (!line.plugged) return {std::nullopt, portName + ": the unit is unplugged"};
    if (line.connection != 0) return {std::nullopt, portName + " is open already"};
    // Pre-increment makes the first connection 1, so no connection is ever 0.
    line.connection = ++lastConnection_;
    line.receiver = std::move(receiver);
    line.line->Reset();  // a port's open purges the line
    return {line.connection, {}};
}

// Run holds the lock while it calls a receiver, so taking it here waits for that call to finish. A
// connection of 0 matches no line.
void InProcessUnits::Disconnect(Connection connection) {
    std::lock_guard<std::mutex> lock(mutex_);  // waits for a receiver that is running
    for (Line& line : lines_)
        if (connection != 0 && line.connection == connection) EndConnection(line);
}

bool InProcessUnits::Send(Connection connection, const uint8_t* bytes, size_t count) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Line* found = nullptr;
        for (Line& line : lines_)
            if (connection != 0 && line.connection == connection) found = &line;
        if (!found) return false;
        // The line gets the bytes with the time they arrived; the notify after the lock is
        // released wakes Run to service them.
        found->line->Receive(bytes, count, UnitLine::Clock::now());
    }
    wake_.notify_all();
    return true;
}

void InProcessUnits::EndConnection(Line& line) {
    line.connection = 0;
    line.receiver = {};
    line.line->Reset();
}

// The lock is held except while waiting. A spurious wake only causes one more pass of servicing
// every line.
void InProcessUnits::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const auto now = UnitLine::Clock::now();
        std::optional<UnitLine::TimePoint> deadline;
        for (Line& line : lines_) {
            ServiceLine(line, now);
            if (const auto d = line.line->Deadline(); d && (!deadline || *d < *deadline)) deadline = d;
        }
        if (deadline)
            wake_.wait_until(lock, *deadline);
        else
            wake_.wait(lock);
    }
}

void InProcessUnits::ServiceLine(Line& line, UnitLine::TimePoint now) {
    // Serviced even with no port connected, so the line's timing moves on and its output is
    // drained and lost.
    UnitLine::Output out = line.line->Service(now);
    if (line.connection == 0) return;  // nobody listens: the bytes are gone, as on an unopened port
    if (!out.bytes.empty() && line.receiver.data) line.receiver.data(out.bytes.data(), out.bytes.size());
    if (out.hangup) {
        // Taken out before EndConnection clears the receiver, then called once the connection is
        // over and the lock is still held.
        const auto hangup = std::move(line.receiver.hangup);
        EndConnection(line);
        if (hangup) hangup();
    }
}

std::string InProcessUnits::WithLine(int unit, const std::function<std::string(Line&)>& f) {
    std::string result;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (unit < 0 || unit >= UnitCount())
            return "no unit " + std::to_string(unit) + " (units are 0 to " + std::to_string(UnitCount() - 1) + ")";
        result = f(lines_[static_cast<size_t>(unit)]);
    }
    // Wakes Run, since a command may have scheduled emissions earlier than the deadline it is
    // waiting for.
    wake_.notify_all();
    return result;
}

std::string InProcessUnits::Insert(int unit, ChipKind kind) {
    return WithLine(unit, [&](Line& line) -> std::string {
        if (line.line->unit().HasChip()) return "unit " + std::to_string(unit) + " already has a chip";
        // The emissions the chip's insertion produces are scheduled from this moment.
        line.line->Schedule(line.line->unit().InsertChip(kind), UnitLine::Clock::now());
        return {};
    });
}

std::string InProcessUnits::Remove(int unit) {
    return WithLine(unit, [&](Line& line) -> std::string {
        if (!line.line->unit().HasChip()) return "unit " + std::to_string(unit) + " has no chip";
        line.line->unit().RemoveChip();
        return {};
    });
}

std::string InProcessUnits::AddFault(int unit, const Fault& fault) {
    return WithLine(unit, [&](Line& line) -> std::string {
        line.line->unit().AddFault(fault);
        return {};
    });
}

std::string InProcessUnits::Unplug(int unit) {
    return WithLine(unit, [&](Line& line) -> std::string {
        if (!line.plugged) return "unit " + std::to_string(unit) + " is not plugged in";
        line.plugged = false;
        if (line.connection != 0) {
            // Here the hang-up callback runs on the caller's thread, with the lock held, not on
            // the units' thread.
            const auto hangup = std::move(line.receiver.hangup);
            EndConnection(line);
            if (hangup) hangup();
        }
        return {};
    });
}

std::string InProcessUnits::Plug(int unit) {
    return WithLine(unit, [&](Line& line) -> std::string {
        if (line.plugged) return "unit " + std::to_string(unit) + " is already plugged in";
        line.plugged = true;
        return {};
    });
}

std::string InProcessUnits::PressStart(int unit) {
    return WithLine(unit, [&](Line& line) -> std::string {
        std::vector<Emission> out;
        const std::string error = line.line->unit().PressStart(out);
        // Only an accepted start press schedules anything; the error text is returned either way.
        if (error.empty()) line.line->Schedule(std::move(out), UnitLine::Clock::now());
        return error;
    });
}

std::optional<UnitStatus> InProcessUnits::Status(int unit) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (unit < 0 || unit >= UnitCount()) return std::nullopt;
    return lines_[static_cast<size_t>(unit)].line->unit().Status();
}

// For a unit number out of range, f is not called at all.
void InProcessUnits::Inspect(int unit, const std::function<void(const Unit&)>& f) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (unit >= 0 && unit < UnitCount()) f(lines_[static_cast<size_t>(unit)].line->unit());
}

}  // namespace sim
