#pragma once
// What the records thread does with one record: the day's CSV line and the
// records database's row; a failure of either is reported once per failure
// spell (a spell ends with a record written to both).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ChipRecords.h"
#include "store/RecordsStore.h"

namespace app {

// The database row of a record (the serial as a number where there is one:
// a unit's own chips carry none).
store::Row StoreRow(const ChipRecord& record);

struct RecordsWriter {
    // What a record's writing has to tell: the failure (once per spell)
    // and log lines.
    struct Said {
        std::optional<std::string> failure;
        std::vector<std::string> notes;
    };

    // Writes the record (giving it a UUID) into the folder's day file and
    // database. Runs on the records thread only.
    Said Write(const std::string& folder, ChipRecord record);

    store::RecordsStore database;
    std::string databaseFolder;
    bool failing = false;
};

}  // namespace app
