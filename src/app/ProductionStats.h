#pragma once
// The production figures of a set of chip records: good, failed and yield
// per channel and in total, and chips per hour of the day. The statistics
// window and `rombexzoz-cli records` both show them.
//
// Only production counts there: automatic programming, program, and the
// units' own final reports. A blank check, an erase, a verify or a
// protection write says nothing about how many good chips were made (a
// blank check of a programmed chip fails), so those are counted apart, by
// operation.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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

// Whether records of this operation count in the production figures.
bool IsProductionOperation(std::string_view operation);

struct ProductionFigures {
    // Production operations only.
    std::array<YieldFigures, protocol::kChannelCount> Channels{};  // by ChannelNumber::Index()
    YieldFigures Total;
    std::array<uint32_t, 24> ChipsPerHour{};  // by the local hour of the record's time
    // Every other operation, by its name ("blank", "verify", ...).
    std::map<std::string, YieldFigures> OtherOperations;

    void Add(const ChipRecord& record);
};

ProductionFigures Summarise(const std::vector<ChipRecord>& records);

// A records file read whole: its records, and how many rows were no record
// (the header not counted).
struct RecordsFile {
    std::vector<ChipRecord> Records;
    size_t SkippedRows = 0;
};
// The bounds of a records file: a day of a busy line is a few megabytes,
// and a record's line a few hundred bytes.
inline constexpr uint64_t kMaxRecordsFileBytes = 512ull << 20;
inline constexpr size_t kMaxRecordLineBytes = 64 * 1024;
// The words after the path in the error of a file that is no records file.
inline constexpr const char* kNotRecordsFile = ": not a records file (its first line is no records header)";
// Reads a records file; the error text when it cannot be read: not a
// regular file, larger than its bound, a line longer than a record's, or
// a first line that is no records header (an empty file holds no records).
std::optional<RecordsFile> ReadRecordsFile(const std::string& path, std::string& error);

// The figures of the day's records in a records folder (with its trailing
// separator): the records database's and the day files' it does not hold
// (RecordsSearch.h); none when there is nothing yet. The day from the ISO
// 8601 time.
ProductionFigures DayFigures(const std::string& folder, const std::string& isoTime);

// The figures as lines of text, one per channel and the total, then one
// per other operation.
std::string FiguresText(const ProductionFigures& figures);

}  // namespace app
