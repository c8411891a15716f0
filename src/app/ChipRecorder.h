#pragma once
// The per-chip records of a running program: what a record needs from an
// operation's start, the writing of each record into the day's file, and
// the figures since start-up.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/ChipRecords.h"
#include "app/ProductionStats.h"
#include "protocol/ChannelNumber.h"

namespace app {

// Keeps what a record needs from an operation's start, writes the records
// and reports a failure once per failure spell.
class ChipRecorder {
public:
    struct Start {
        int64_t StartedMs = 0;
        std::string Serial;
        bool Known = false;
    };
    // Where the failure is reported (the log line and the error box).
    using ReportFailure = std::function<void(const std::string& message)>;

    // logFolder: the records' folder with a trailing separator.
    void SetFolder(std::string logFolder) { folder_ = std::move(logFolder); }
    const std::string& Folder() const { return folder_; }

    void Started(protocol::ChannelNumber channel, int64_t nowMs, std::string serial);
    // The start of the channel's operation, taken and forgotten.
    Start TakeStart(protocol::ChannelNumber channel);

    // Writes the record; a failure is reported through report the first
    // time, and again only after a record has been written since.
    void Write(const ChipRecord& record, const ReportFailure& report);

    // The figures of every record written or attempted since start-up.
    const ProductionFigures& Session() const { return session_; }
    // Called after each record (the statistics window refreshes).
    std::function<void()> Changed;

private:
    std::string folder_;
    std::array<Start, protocol::kChannelCount> starts_{};
    bool failing_ = false;
    ProductionFigures session_;
};

}  // namespace app
