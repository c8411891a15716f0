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
            feed = Feed{};
            continue;
        }
        if (!feed.downloaded) {
            const auto unit = UnitOf(ch);
            if (!unit) continue;
            feed = Feed{true, *unit, now};
        }
        if (!feed.due || *feed.due > now) continue;
        if (count_ != 0 && inserted_ >= count_) continue;
        units_.Remove(feed.unit);  // the socket may be empty already
        if (units_.Insert(feed.unit).empty()) ++inserted_;
        feed.due.reset();
    }
}

void DemoOperator::Reported(protocol::ChannelNumber channel, const protocol::ReportFrame& frame) {
    if (frame.Step != protocol::kReportFinal) return;
    Feed& feed = feeds_[channel.Index()];
    if (feed.downloaded) feed.due = Clock::now() + kNextChipDelay;
}

// The unit whose port the channel is bound to.
std::optional<int> DemoOperator::UnitOf(const protocol::Channel& ch) const {
    const auto name = std::filesystem::path(ch.PortName).filename();
    for (int u = 0; u < units_.UnitCount(); ++u)
        if (units_.PortPath(u).filename() == name) return u;
    return std::nullopt;
}

}  // namespace demo
