/*
 * Acts as the demo's operator: once a channel holds a finished download and reports its final
 * step, it swaps the chip in that channel's unit after kNextChipDelay. Reported arms a per-channel
 * timer on the final report. Tick, given the current channels, clears a channel's feed as soon as
 * it no longer holds a download, records which unit owns the channel's port, and swaps the chip
 * once the timer is due, up to count_ insertions. The three SocketsOf overloads adapt a simulator,
 * in-process units or DemoUnits to the same lookup, insert and remove functions.
 */
#include "demo/DemoOperator.h"

#include <filesystem>

#include "protocol/OperationState.h"

namespace demo {

namespace {

// Only a download moves DownloadPhase to 1, and every operation's start
// clears it: together with a clean end it says the unit holds a download.
bool HoldsDownload(const protocol::Channel& ch) {
    const protocol::ChannelOperation& op = ch.Op;
    return ch.ChannelOnline && !op.ChannelBusy && op.ChannelState == protocol::StateEnded && op.ResultCode == 0 &&
           op.DownloadPhase == 1;
}

}  // namespace

void DemoOperator::Tick(const protocol::Channels& channels) {
    const auto now = Clock::now();
    for (const protocol::Channel& ch : channels) {
        Feed& feed = feeds_[ch.Number.Index()];
        if (!HoldsDownload(ch)) {
            // Resetting the feed drops any pending timer, so a channel that has started another
            // operation gets no swap.
            feed = Feed{};
            continue;
        }
        if (!feed.downloaded) {
            const auto unit = sockets_.unitOf(ch.PortName);
            // A port that no unit owns leaves the feed empty, so the lookup is tried again on the
            // next tick.
            if (!unit) continue;
            feed = Feed{true, *unit, now};
        }
        if (!feed.due || *feed.due > now) continue;
        // count_ of zero means no limit; otherwise swaps stop once count_ insertions have
        // succeeded.
        if (count_ != 0 && inserted_ >= count_) continue;
        sockets_.remove(feed.unit);  // the socket may be empty already
        // Only an insert that returns an empty string counts toward count_. The timer is cleared
        // either way, so nothing is retried until the next final report.
        if (sockets_.insert(feed.unit).empty()) ++inserted_;
        feed.due.reset();
    }
}

void DemoOperator::Reported(protocol::ChannelNumber channel, const protocol::ReportFrame& frame) {
    if (frame.Step != protocol::kReportFinal) return;
    Feed& feed = feeds_[channel.Index()];
    // Only a channel whose download Tick has already recorded is armed; a final report arriving
    // before that does nothing.
    if (feed.downloaded) feed.due = Clock::now() + kNextChipDelay;
}

DemoOperator::Sockets DemoOperator::SocketsOf(sim::Simulator& units) {
    return {[&units](const std::string& port) -> std::optional<int> {
                // Ports are matched by file name alone, so a port given with another folder still
                // finds its unit.
                const auto name = std::filesystem::path(port).filename();
                for (int u = 0; u < units.UnitCount(); ++u)
                    if (units.PortPath(u).filename() == name) return u;
                return std::nullopt;
            },
            [&units](int unit) { return units.Insert(unit); }, [&units](int unit) { return units.Remove(unit); }};
}

DemoOperator::Sockets DemoOperator::SocketsOf(sim::InProcessUnits& units) {
    return {[&units](const std::string& port) { return units.UnitOfPort(port); },
            [&units](int unit) { return units.Insert(unit); }, [&units](int unit) { return units.Remove(unit); }};
}

DemoOperator::Sockets DemoOperator::SocketsOf(DemoUnits& units) {
    // In-process units are used when DemoUnits has them; otherwise its simulator is used.
    if (units.InProcess()) return SocketsOf(*units.InProcess());
    return SocketsOf(*units.Units());
}

}  // namespace demo
