#pragma once
// Finding chip records: the station's records database, and the day files
// for what it does not hold (days written before the store existed, rows
// of a failure spell that reached only the CSV file). A row of a day file
// is the database's when its UUID is there; a row written before the uuid
// column has a UUID derived from its place and text (DerivedRecordUuid),
// the one `records import` stores it under, so that an imported day is not
// counted twice. Where the build has no database (Windows) the day files
// alone answer.
#include <optional>
#include <string>
#include <vector>

#include "app/ChipRecords.h"
#include "store/RecordsFilter.h"
#include "store/RecordsStore.h"

namespace app {

using RecordsFilter = store::RecordsFilter;

// Where found records came from.
struct RecordsSource {
    std::string path;
    size_t records = 0;      // the records taken from it
    size_t skippedRows = 0;  // rows that are no record (a CSV file's)
    bool database = false;
};

struct FoundRecords {
    std::vector<ChipRecord> Records;  // in time order
    std::vector<RecordsSource> Sources;
    size_t SkippedRows = 0;
};

// The record of a database row.
ChipRecord RecordOfRow(const store::Row& row);

// The UUID of a day file's row that has none: a name-based (version 5) UUID
// of the file's name, the record's place among the file's records and its
// line, the same every time the append-only file is read.
std::string DerivedRecordUuid(const std::string& fileName, size_t index, const ChipRecord& record);

// The day files (records-DATE.csv, records-DATE-2.csv, ...) of the folder
// (with its trailing separator) whose date lies within the filter's
// bounds, by date and part.
std::vector<std::string> DayFilesInRange(const std::string& folder, const RecordsFilter& filter);

// The records of the folder that match the filter: the database's, then
// the day files' that the database does not hold. An error when a source
// cannot be read.
std::optional<std::string> FindRecords(const std::string& folder, const RecordsFilter& filter, FoundRecords& found);
// The records of one CSV file that match the filter.
std::optional<std::string> FindInFile(const std::string& path, const RecordsFilter& filter, FoundRecords& found);

struct ImportedRecords {
    size_t read = 0;      // records in the files
    size_t imported = 0;  // written to the database
    size_t present = 0;   // held by it already
    std::string database;
    std::vector<std::string> notes;
};
// Brings the files' records into the folder's database, each once.
std::optional<std::string> ImportRecords(const std::string& folder, const std::vector<std::string>& files,
                                         ImportedRecords& imported);

}  // namespace app
