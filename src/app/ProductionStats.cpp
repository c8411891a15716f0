#include "app/ProductionStats.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/RecordsSearch.h"

namespace app {

namespace {

// The hour of "YYYY-MM-DDTHH:...", or nothing.
std::optional<int> HourOf(const std::string& time) {
    if (time.size() < 13 || time[10] != 'T') return std::nullopt;
    const char a = time[11], b = time[12];
    if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
    const int hour = (a - '0') * 10 + (b - '0');
    if (hour > 23) return std::nullopt;
    return hour;
}

void Count(YieldFigures& figures, bool good) { ++(good ? figures.Good : figures.Failed); }

std::string Line(const char* name, const YieldFigures& f) {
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
    if (record.Channel < 1 || record.Channel > protocol::kChannelCount) return;
    if (!IsProductionOperation(record.Operation)) {
        Count(OtherOperations[record.Operation], record.Good);
        return;
    }
    Count(Channels[static_cast<size_t>(record.Channel - 1)], record.Good);
    Count(Total, record.Good);
    if (const auto hour = HourOf(record.Time)) ++ChipsPerHour[static_cast<size_t>(*hour)];
}

ProductionFigures Summarise(const std::vector<ChipRecord>& records) {
    ProductionFigures figures;
    for (const ChipRecord& r : records) figures.Add(r);
    return figures;
}

std::optional<RecordsFile> ReadRecordsFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open \"" + path + "\"";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = "cannot read \"" + path + "\"";
        return std::nullopt;
    }
    RecordsFile file;
    bool first = true;
    for (const auto& row : ParseCsv(text.str())) {
        const bool header = first && !row.empty() && row[0] == "time";
        first = false;
        if (header) continue;
        if (auto record = RecordFromFields(row))
            file.Records.push_back(std::move(*record));
        else
            ++file.SkippedRows;
    }
    return file;
}

ProductionFigures DayFigures(const std::string& folder, const std::string& isoTime) {
    RecordsFilter day;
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
    for (const auto& [operation, f] : figures.OtherOperations) {
        char line[96];
        std::snprintf(line, sizeof line, "%-9s good %6u  failed %6u  (not in the yield)\n",
                      operation.empty() ? "(none)" : operation.c_str(), f.Good, f.Failed);
        text += line;
    }
    return text;
}

}  // namespace app
