#pragma once
// The station's embedded records database: every chip record as one row of
// the SQLite file records.sqlite in the records' folder, beside the day's
// CSV files. Written in WAL mode with synchronous=FULL, one transaction per
// record; a folder on a network file system (NFS, SMB/CIFS), where WAL
// cannot work, uses the rollback journal. A file that is no SQLite
// database, or a database of something else (or of a newer schema), is
// never written to: the store starts beside it, records-2.sqlite, -3, ...
//
// Built where SQLite exists: the Windows build has a store that holds
// nothing (Available() false) and the CSV files alone.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace store {

// One chip record as the database holds it: the CSV columns, the serial
// also as a number (none for a unit's own chips and when none was
// written), and the record's UUID.
struct Row {
    std::string Uuid;
    std::string Time;
    int Channel = 0;
    std::string Port, Unit, Chip, Operation, ImageFile;
    int FlashCrc = 0, FlashSum = 0;
    std::string SerialText;
    std::optional<int64_t> Serial;
    std::string Result;  // OK / NG
    int ResultCode = 0;
    std::string Message;
    int64_t DurationMs = 0;
    std::string Station, Operator, WorkOrder, Job;
    std::string Series;  // the series of the serial written; empty when none
};

// The first good record of a series that holds a number: who made the
// chip, where and when.
struct GoodHolder {
    std::string Time;
    std::string Station;
    int Channel = 0;
    std::string Uuid;
};

// 1: the records; 2: the outbox of the records the plant database waits for;
// 3: the series of each record's serial number.
inline constexpr int kSchemaVersion = 3;
// The most store files one folder is tried for (records.sqlite, -2, ...).
inline constexpr unsigned kMaxStoreFiles = 100;

// The name of the folder's nth store file: records.sqlite, records-2.sqlite...
std::string StoreFileName(unsigned part);

class RecordsStore {
public:
    RecordsStore();
    ~RecordsStore();
    RecordsStore(const RecordsStore&) = delete;
    RecordsStore& operator=(const RecordsStore&) = delete;

    // False where the build has no SQLite (records go to the CSV files
    // alone).
    static bool Available();

    // Opens or creates the store in the folder (with its trailing
    // separator), skipping files that are not this store's. What is worth
    // a log line (the journal mode on a network folder, a store started
    // beside a foreign file) is appended to notes. An error when no store
    // could be opened.
    std::optional<std::string> Open(const std::string& folder, std::vector<std::string>& notes);
    bool IsOpen() const;
    // The open store's file; empty when none.
    const std::string& Path() const;
    void Close();

    // Writes the row, and queues it in the outbox for the plant database, in
    // one transaction; an error when it is not stored.
    std::optional<std::string> Insert(const Row& row);

    // The earliest good record (result OK, by time) of the series whose
    // serial number is the number; nothing when there is none, or on an
    // error (then said in error). One lookup of the (series, serial) index.
    std::optional<GoodHolder> FindGoodHolder(const std::string& series, int64_t serial,
                                             std::string* error = nullptr) const;

    // Every row, in the order written (for checks and reconciling).
    std::vector<Row> ReadAll(std::optional<std::string>* error = nullptr) const;
    // A PRAGMA's current value as text ("wal", "2"), empty when unknown.
    std::string PragmaValue(const std::string& name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace store
