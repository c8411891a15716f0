/*
 * Turns chip records into production figures. Add sends records of a production operation into
 * per-channel, total and per-hour counts, and other operations into counts by operation name.
 * ReadRecordsFile reads a whole CSV records file after checking its header, and DayFigures gathers
 * one day's records through FindRecords. FiguresText writes the figures as fixed-width lines.
 */
#include "app/ProductionStats.h"

#include <algorithm>
#include <cstdio>

#include "app/RecordsSearch.h"
#include "kit/RegularFile.h"

namespace app {

namespace {

// The hour of "YYYY-MM-DDTHH:...", or nothing.
std::optional<int> HourOf(const std::string& time) {
    // Example: "…T14:05" gives 14. An hour above 23 gives nothing, so the ChipsPerHour index stays
    // within 0..23.
    if (time.size() < 13 || time[10] != 'T') return std::nullopt;
    const char a = time[11], b = time[12];
    if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
    const int hour = (a - '0') * 10 + (b - '0');
    if (hour > 23) return std::nullopt;
    return hour;
}

// The header of every records file starts with the first file's columns;
// later files add columns after them.
bool IsRecordsHeader(const std::vector<std::string>& row) {
    // The first file's header is parsed once, on first use. Rows are compared as a prefix, so a
    // header with extra columns added after it still matches.
    static const std::vector<std::string> first = ParseCsv(kFirstRecordHeader).front();
    return row.size() >= first.size() && std::equal(first.begin(), first.end(), row.begin());
}

void Count(YieldFigures& figures, bool good) { ++(good ? figures.Good : figures.Failed); }

std::string Line(const char* name, const YieldFigures& f) {
    // snprintf cuts a line that does not fit the buffer.
    char text[96];
    std::snprintf(text, sizeof text, "%-9s good %6u  failed %6u  yield %5.1f%%\n", name, f.Good, f.Failed,
                  f.YieldPercent());
    return text;
}

}  // namespace

bool IsProductionOperation(std::string_view operation) {
    return operation == "auto" || operation == "program" || operation == "unit";
}

void ProductionFigures::Add(const ChipRecord& record) {
    // Records whose channel is outside 1..kChannelCount are not counted at all, not even under
    // other operations.
    if (record.Channel < 1 || record.Channel > protocol::kChannelCount) return;
    if (!IsProductionOperation(record.Operation)) {
        // operator[] creates an operation's entry the first time that operation is seen.
        Count(OtherOperations[record.Operation], record.Good);
        return;
    }
    Count(Channels[static_cast<size_t>(record.Channel - 1)], record.Good);
    Count(Total, record.Good);
    // A record whose time gives no hour still counts per channel and in the total, so the hours
    // can add up to less than Total.Chips().
    if (const auto hour = HourOf(record.Time)) ++ChipsPerHour[static_cast<size_t>(*hour)];
}

ProductionFigures Summarise(const std::vector<ChipRecord>& records) {
    ProductionFigures figures;
    for (const ChipRecord& r : records) figures.Add(r);
    return figures;
}

std::optional<RecordsFile> ReadRecordsFile(const std::string& path, std::string& error) {
    kit::FileRead read = kit::ReadRegularFile(path, kMaxRecordsFileBytes, kMaxRecordLineBytes);
    if (!read.Ok()) {
        error = path + ": " + read.reason;
        return std::nullopt;
    }
    RecordsFile file;
    // A file saved again by a spreadsheet may start with a byte-order mark.
    if (read.bytes.starts_with("\xEF\xBB\xBF")) read.bytes.erase(0, 3);
    const std::vector<std::vector<std::string>> rows = ParseCsv(read.bytes);
    // The raw text is released before the records are built from the rows.
    read.bytes = {};
    if (rows.empty()) return file;  // an empty file holds no record to misread
    if (!IsRecordsHeader(rows.front())) {
        error = path + kNotRecordsFile;
        return std::nullopt;
    }
    for (size_t i = 1; i < rows.size(); ++i) {
        // Rows that RecordFromFields refuses are counted in SkippedRows instead of failing the
        // file.
        if (auto record = RecordFromFields(rows[i]))
            file.Records.push_back(std::move(*record));
        else
            ++file.SkippedRows;
    }
    return file;
}

ProductionFigures DayFigures(const std::string& folder, const std::string& isoTime) {
    RecordsFilter day;
    // From and To are both the date alone, which covers that whole day.
    day.From = day.To = isoTime.substr(0, 10);
    FoundRecords found;
    FindRecords(folder, day, found);  // what could not be read counts nothing
    return Summarise(found.Records);
}

std::string FiguresText(const ProductionFigures& figures) {
    std::string text;
    for (protocol::ChannelNumber n : protocol::kAllChannels)
        text += Line(("channel " + n.Text()).c_str(), figures.Channels[n.Index()]);
    text += Line("total", figures.Total);
    // The map lists operations in name order; a record with an empty operation name is shown as
    // "(none)".
    for (const auto& [operation, f] : figures.OtherOperations) {
        char line[96];
        std::snprintf(line, sizeof line, "%-9s good %6u  failed %6u  (not in the yield)\n",
                      operation.empty() ? "(none)" : operation.c_str(), f.Good, f.Failed);
        text += line;
    }
    return text;
}

}  // namespace app
