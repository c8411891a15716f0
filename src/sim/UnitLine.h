#pragma once
// One unit's end of its serial line without the line itself: frames the
// bytes that came in, runs them through the unit at their time, and lets
// the unit's replies out byte by byte at the line's rate, as the pty
// simulator does. Not thread-safe: its owner holds it still.
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "sim/FrameReader.h"
#include "sim/Packets.h"
#include "sim/Unit.h"

namespace sim {

class UnitLine {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    // lineRate: pace bytes both ways at 1,000,000 baud 8N2.
    UnitLine(std::unique_ptr<Unit> unit, bool lineRate);

    Unit& unit() { return *unit_; }
    const Unit& unit() const { return *unit_; }

    // Bytes from the front-end, handed over at now.
    void Receive(const uint8_t* bytes, size_t count, TimePoint now);
    // Replies the unit makes by itself (a chip put in, the start key), from `from` on.
    void Schedule(std::vector<Emission> emissions, TimePoint from);

    // What Service found: the bytes whose time on the line has come, and
    // whether the unit hung up (the line is reset then).
    struct Output {
        Bytes bytes;
        bool hangup = false;
    };
    // Runs the frames whose time has come and takes the due reply bytes.
    Output Service(TimePoint now);
    // When Service has something to do next; none: nothing pending.
    std::optional<TimePoint> Deadline() const;

    // Drops everything under way (the port was opened or closed).
    void Reset();
    uint64_t LostBytes() const { return lostBytes_; }

private:
    struct Inbound {
        TimePoint due;
        FrameReader::Frame frame;
    };

    size_t LostInTurnaround(TimePoint firstByteAt, size_t count) const;
    void TakeWire(TimePoint now, Bytes& out);

    std::unique_ptr<Unit> unit_;
    bool lineRate_;
    FrameReader reader_;
    std::deque<Inbound> inbound_;
    std::multimap<TimePoint, Emission> scheduled_;
    Bytes wire_;         // reply bytes on their way out
    size_t wireAt_ = 0;  // the first of them not yet on the line
    TimePoint nextByteAt_{};
    TimePoint inboundFreeAt_{};
    TimePoint busyUntil_{};
    TimePoint deafUntil_{};
    uint64_t lostBytes_ = 0;
};

}  // namespace sim
