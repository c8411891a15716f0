#pragma once
// The production figures of a set of chip records: good, failed and yield
// per channel and in total, and chips per hour of the day. The statistics
// window and `rombexzoz-cli records` both show them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/ChipRecords.h"
#include "protocol/ChannelNumber.h"

namespace app {

struct YieldFigures {
    uint32_t Good = 0;
    uint32_t Failed = 0;
    uint32_t Chips() const { return Good + Failed; }
    // Good chips in percent of all; 0 without chips.
    double YieldPercent() const { return Chips() ? 100.0 * Good / Chips() : 0.0; }
};

struct ProductionFigures {
    std::array<YieldFigures, protocol::kChannelCount> Channels{};  // by ChannelNumber::Index()
    YieldFigures Total;
    std::array<uint32_t, 24> ChipsPerHour{};  // by the local hour of the record's time

    void Add(const ChipRecord& record);
};

ProductionFigures Summarise(const std::vector<ChipRecord>& records);

// A records file read whole: its records, and how many rows were no record
// (the header not counted).
struct RecordsFile {
    std::vector<ChipRecord> Records;
    size_t SkippedRows = 0;
};
// Reads a records file; the error text when it cannot be read.
std::optional<RecordsFile> ReadRecordsFile(const std::string& path, std::string& error);

// The figures of today's records file in the recorder's folder (none when
// there is no file yet); the date from the ISO 8601 time.
ProductionFigures TodaysFigures(const ChipRecorder& recorder, const std::string& isoTime);

// The figures as lines of text, one per channel and the total.
std::string FiguresText(const ProductionFigures& figures);

}  // namespace app
