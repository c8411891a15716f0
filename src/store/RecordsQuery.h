#pragma once
// Reading the station's records database: the rows a filter selects, from
// every store file of the records' folder that is this program's
// (records.sqlite, and records-2.sqlite... where a foreign file stood),
// opened read-only; and bringing rows in from elsewhere (the day files
// written before the store existed), each once, by its UUID.
//
// The Windows build has no SQLite: it finds no store and imports nothing.
#include <optional>
#include <string>
#include <vector>

#include "store/RecordsFilter.h"
#include "store/RecordsStore.h"

namespace store {

// Whether the row matches the filter: the test a query makes in SQL, for
// rows that come from elsewhere (the CSV files).
bool Matches(const Row& row, const RecordsFilter& filter);

struct QueryAnswer {
    std::vector<Row> rows;           // in time order, then as written
    std::vector<std::string> files;  // the store files read
    std::vector<size_t> counts;      // the rows each of them gave
};

// The rows of the folder's (with its trailing separator) store files that
// match the filter; none when there is no store. Creates and changes
// nothing. An error when a store file of this program cannot be read.
std::optional<std::string> QueryRecords(const std::string& folder, const RecordsFilter& filter, QueryAnswer& answer);

struct ImportAnswer {
    size_t imported = 0;  // rows written
    size_t present = 0;   // rows whose UUID the store holds already
    std::string path;     // the store written to
    std::vector<std::string> notes;
};

// Writes the rows whose UUID none of the folder's store files holds into
// its store (opened or created as the program does: RecordsStore::Open);
// each row in its own transaction, as the program writes them. An error
// when a row cannot be written (the rows before it stay written).
std::optional<std::string> ImportRows(const std::string& folder, const std::vector<Row>& rows, ImportAnswer& answer);

}  // namespace store
