#pragma once
// What the records thread does with the records: each goes into the day's
// CSV file and the records database. A record that cannot be written to
// both waits in memory, in order, and is tried again with the next record
// and on the retry timer; the failure is reported once per failure spell
// (a spell ends when nothing waits any more). Beyond kMaxWaitingRecords the
// oldest waiting records go to an emergency file in the system's temporary
// folder (the day file's form, so `records import --file` takes them in),
// never dropped.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/ChipRecords.h"
#include "store/RecordsStore.h"

namespace app {

// The database row of a record (the serial as a number where there is one:
// a unit's own chips carry none).
store::Row StoreRow(const ChipRecord& record);

// The most records that wait in memory while they cannot be written.
inline constexpr size_t kMaxWaitingRecords = 100000;

struct RecordsWriter {
    // What a turn of writing has to tell.
    struct Said {
        std::optional<std::string> failure;  // the first failure of a spell
        std::vector<std::string> notes;      // log lines
        size_t waiting = 0;                  // records not yet written, after the turn
    };

    // Gives the record a UUID, queues it behind the waiting ones and writes
    // what it can, in order. Runs on the records thread only.
    Said Write(const std::string& folder, ChipRecord record);
    // Writes what waits (the retry timer's turn).
    Said Retry();
    // The program ends: one more try, then what still waits goes to the
    // emergency file.
    Said Close();

    size_t Waiting() const { return waiting_.size(); }

    store::RecordsStore database;
    std::string databaseFolder;
    // Where records that cannot wait any longer go: a prefix of the day
    // file's name ("/tmp/rombex-unwritten-" + "records-DATE.csv").
    std::string emergencyPrefix = DefaultEmergencyPrefix();
    size_t maxWaiting = kMaxWaitingRecords;
    // For tests: a fault put in front of every write ("No space left on
    // device"); nothing when the write goes on.
    std::optional<std::string> (*faultHook)() = nullptr;

    static std::string DefaultEmergencyPrefix();

private:
    struct Pending {
        std::string folder;
        ChipRecord record;
        bool inCsv = false, inDatabase = false;
        bool failed = false;  // waited: a write of it failed before
    };

    // Writes the record where it is still missing; the errors.
    std::vector<std::string> WriteOne(Pending& pending, std::vector<std::string>& notes);
    void WriteWaiting(Said& said);
    // Moves the oldest records beyond count to the emergency file.
    void SpillOldest(size_t keep, Said& said);

    std::deque<Pending> waiting_;
    bool failing_ = false;
    size_t writtenAfterWaiting_ = 0;
};

}  // namespace app
