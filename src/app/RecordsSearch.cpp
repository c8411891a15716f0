/*
 * Gathers chip records from the records database and from the day CSV files in one folder.
 * Database rows are taken first and their UUIDs held, then each day file in the date range adds
 * only the rows the filter selects and the held UUIDs do not name. Rows without a UUID get one
 * derived from file name, position and content, which lets imported rows be recognised later.
 * Results are sorted by time, and ImportRecords feeds whole files into the database.
 */
#include "app/RecordsSearch.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "app/ProductionStats.h"
#include "app/RecordsWriter.h"
#include "kit/NameUuid.h"
#include "store/RecordsQuery.h"

namespace app {

namespace {

// The namespace of the derived UUIDs (a random UUID of our own,
// 3f2b8c1e-5d7a-4e96-b0c4-9a1d6e8f2b57).
constexpr kit::UuidBytes kDayFileRows{0x3f, 0x2b, 0x8c, 0x1e, 0x5d, 0x7a, 0x4e, 0x96,
                                      0xb0, 0xc4, 0x9a, 0x1d, 0x6e, 0x8f, 0x2b, 0x57};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The date and part of a day file's name; nothing for another name.
std::optional<std::pair<std::string, unsigned>> DayFileOf(const std::string& name) {
    static const std::string kStart = "records-";
    // 8 + 10 + 4: the shortest name is the prefix, the date and ".csv".
    if (name.size() < kStart.size() + 14 || name.compare(0, kStart.size(), kStart) != 0) return std::nullopt;
    const std::string date = name.substr(kStart.size(), 10);
    for (size_t i = 0; i < 10; ++i)
        if (i == 4 || i == 7 ? date[i] != '-' : !IsDigit(date[i])) return std::nullopt;
    const std::string rest = name.substr(kStart.size() + 10);
    if (rest == ".csv") return std::make_pair(date, 0u);
    if (rest.size() < 6 || rest[0] != '-' || rest.compare(rest.size() - 4, 4, ".csv") != 0) return std::nullopt;
    const std::string number = rest.substr(1, rest.size() - 5);
    if (number.empty() || number.size() > 3 || number[0] == '0' || !std::all_of(number.begin(), number.end(), IsDigit))
        return std::nullopt;
    const unsigned n = static_cast<unsigned>(std::stoul(number));
    if (n < 2) return std::nullopt;
    return std::make_pair(date, n - 1);
}

bool DateWithin(const std::string& date, const RecordsFilter& f) {
    // Both bounds are inclusive and compare only their first ten characters, so a bound carrying a
    // time still matches the whole day.
    if (f.From && date.compare(0, 10, f.From->substr(0, 10)) < 0) return false;
    if (f.To && date.compare(0, 10, f.To->substr(0, 10)) > 0) return false;
    return true;
}

// Reads the file's records, each with its UUID or a derived one, and
// takes those the filter selects and the held UUIDs do not name.
std::optional<std::string> TakeFromFile(const std::string& path, const RecordsFilter& filter,
                                        const std::unordered_set<std::string>& held, FoundRecords& found) {
    std::string error;
    std::optional<RecordsFile> file = ReadRecordsFile(path, error);
    if (!file) return error;
    const std::string name = std::filesystem::path(path).filename().string();
    // Counts only the rows taken from this file; the last field marks it as a file, not the
    // database.
    RecordsSource source{path, 0, file->SkippedRows, false};
    for (size_t i = 0; i < file->Records.size(); ++i) {
        ChipRecord& r = file->Records[i];
        // Deterministic, so the same row read again gets the same UUID and is skipped when the
        // database already holds it.
        if (r.Uuid.empty()) r.Uuid = DerivedRecordUuid(name, i, r);
        if (held.count(r.Uuid) || !store::Matches(StoreRow(r), filter)) continue;
        found.Records.push_back(std::move(r));
        ++source.records;
    }
    found.SkippedRows += source.skippedRows;
    found.Sources.push_back(std::move(source));
    return std::nullopt;
}

void SortByTime(FoundRecords& found) {
    // Stable, so records with equal times keep their order: database rows first, then files in
    // date and part order.
    std::stable_sort(found.Records.begin(), found.Records.end(),
                     [](const ChipRecord& a, const ChipRecord& b) { return a.Time < b.Time; });
}

}  // namespace

// Good only when Result is exactly "OK"; the CRC and sum are cut to 16 bits.
ChipRecord RecordOfRow(const store::Row& row) {
    ChipRecord r;
    r.Uuid = row.Uuid;
    r.Time = row.Time;
    r.Channel = row.Channel;
    r.Port = row.Port;
    r.Unit = row.Unit;
    r.Chip = row.Chip;
    r.Operation = row.Operation;
    r.ImageFile = row.ImageFile;
    r.FlashCrc = static_cast<uint16_t>(row.FlashCrc);
    r.FlashSum = static_cast<uint16_t>(row.FlashSum);
    r.Serial = row.SerialText;
    r.Good = row.Result == "OK";
    r.ResultCode = row.ResultCode;
    r.Message = row.Message;
    r.DurationMs = row.DurationMs;
    r.Station = row.Station;
    r.Operator = row.Operator;
    r.WorkOrder = row.WorkOrder;
    r.Job = row.Job;
    r.Series = row.Series;
    return r;
}

// The UUID is cleared before hashing, so a row that carried one and the same row without it derive
// alike. A row that moves to another index or file name derives a different UUID.
std::string DerivedRecordUuid(const std::string& fileName, size_t index, const ChipRecord& record) {
    ChipRecord line = record;
    line.Uuid.clear();
    return kit::NameUuid(kDayFileRows, fileName + "\n" + std::to_string(index) + "\n" + RecordLine(line));
}

// Paths are folder plus name, so the folder needs its trailing separator; an empty folder lists
// "." and gives bare names. An iteration error ends the listing with what was found so far.
std::vector<std::string> DayFilesInRange(const std::string& folder, const RecordsFilter& filter) {
    std::vector<std::pair<std::pair<std::string, unsigned>, std::string>> days;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const auto day = DayFileOf(name);
        if (day && DateWithin(day->first, filter) && it->is_regular_file(error)) days.push_back({*day, folder + name});
    }
    // Sorting by date, then part, puts "-2" after the day's first file and before "-3".
    std::sort(days.begin(), days.end());
    std::vector<std::string> paths;
    for (auto& day : days) paths.push_back(std::move(day.second));
    return paths;
}

// Database files are listed with their row counts before any day file. An error from the query, or
// any day file error other than one that is no records file, ends the search.
std::optional<std::string> FindRecords(const std::string& folder, const RecordsFilter& filter, FoundRecords& found) {
    store::QueryAnswer answer;
    if (auto error = store::QueryRecords(folder, filter, answer)) return error;
    std::unordered_set<std::string> held;
    for (size_t i = 0; i < answer.files.size(); ++i)
        found.Sources.push_back({answer.files[i], answer.counts[i], 0, true});
    for (const store::Row& row : answer.rows) {
        held.insert(row.Uuid);
        found.Records.push_back(RecordOfRow(row));
    }
    for (const std::string& path : DayFilesInRange(folder, filter))
        if (auto error = TakeFromFile(path, filter, held, found)) {
            // A file another program began under a day file's name is
            // passed over; `records --file` names it as no records file.
            if (error->find(kNotRecordsFile) != std::string::npos) continue;
            return error;
        }
    SortByTime(found);
    return std::nullopt;
}

std::optional<std::string> FindInFile(const std::string& path, const RecordsFilter& filter, FoundRecords& found) {
    // No held UUIDs and no database: every row the filter selects is taken.
    if (auto error = TakeFromFile(path, filter, {}, found)) return error;
    SortByTime(found);
    return std::nullopt;
}

std::optional<std::string> ImportRecords(const std::string& folder, const std::vector<std::string>& files,
                                         ImportedRecords& imported) {
    // Refuses before reading any file.
    if (!store::RecordsStore::Available()) return std::string("this build has no records database");
    std::vector<store::Row> rows;
    for (const std::string& path : files) {
        FoundRecords found;
        // An empty filter takes every row; a failing file ends the import before anything is
        // written.
        if (auto error = TakeFromFile(path, {}, {}, found)) return error;
        for (const ChipRecord& r : found.Records) rows.push_back(StoreRow(r));
    }
    // The counts are filled even when ImportRows returns an error, so the caller can still report
    // them.
    imported.read = rows.size();
    store::ImportAnswer answer;
    const std::optional<std::string> error = store::ImportRows(folder, rows, answer);
    imported.imported = answer.imported;
    imported.present = answer.present;
    imported.database = answer.path;
    imported.notes = std::move(answer.notes);
    return error;
}

}  // namespace app
