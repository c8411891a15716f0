#pragma once
// The demo line's operator: once a unit has taken a download, it gets a
// fresh chip in its socket, and the next one a moment after each chip's
// final report, so the simulated units program chips by themselves as a
// production line does. Toolkit-free: the window and the command line call
// it on their UI thread (Tick from their timer, Reported from the window's
// signal of the units' reports, app::EngineSignals::Reported).
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "protocol/Channel.h"
#include "protocol/EngineEvents.h"
#include "protocol/ProductionReport.h"
#include "demo/DemoUnits.h"
#include "sim/InProcessUnits.h"
#include "sim/Simulator.h"

namespace demo {

// From a chip's final report to the next chip in the socket.
inline constexpr std::chrono::milliseconds kNextChipDelay{500};

class DemoOperator {
public:
    // What the operator does with the units' sockets.
    struct Sockets {
        std::function<std::optional<int>(const std::string& port)> unitOf;  // the unit behind a port
        std::function<std::string(int unit)> insert;                        // a blank chip; empty text: done
        std::function<std::string(int unit)> remove;
    };

    // count: how many chips to put in at most; 0 for no limit.
    explicit DemoOperator(Sockets sockets, uint64_t count = 0) : sockets_(std::move(sockets)), count_(count) {}
    explicit DemoOperator(sim::Simulator& units, uint64_t count = 0) : DemoOperator(SocketsOf(units), count) {}
    explicit DemoOperator(sim::InProcessUnits& units, uint64_t count = 0) : DemoOperator(SocketsOf(units), count) {}
    explicit DemoOperator(DemoUnits& units, uint64_t count = 0) : DemoOperator(SocketsOf(units), count) {}

    static Sockets SocketsOf(sim::Simulator& units);
    static Sockets SocketsOf(sim::InProcessUnits& units);
    static Sockets SocketsOf(DemoUnits& units);

    // Looks for channels whose last operation was a download that ended
    // well (each such unit gets its first chip now) and puts in the chips
    // whose time has come. A channel that starts another operation, fails
    // or goes offline gets no more chips until its next download.
    void Tick(const protocol::Channels& channels);
    // A unit's report: after a chip's final report the unit
    // gets the next chip kNextChipDelay later.
    void Reported(protocol::ChannelNumber channel, const protocol::ReportFrame& frame);

    uint64_t Inserted() const { return inserted_; }

private:
    using Clock = std::chrono::steady_clock;

    // One per channel: fixed, whatever runs for how long.
    struct Feed {
        bool downloaded = false;  // the download this feeding follows has been seen
        int unit = -1;
        std::optional<Clock::time_point> due;  // when the next chip goes in
    };

    Sockets sockets_;
    uint64_t count_;
    uint64_t inserted_ = 0;
    std::array<Feed, protocol::kChannelCount> feeds_{};
};

}  // namespace demo
