// The records database on systems with SQLite.
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifdef __linux__
#include <sys/vfs.h>
#endif

#include "store/PosixSqlite.h"
#include "store/RecordsStore.h"

namespace store {

namespace {

using sqlite::BindText;
using sqlite::ErrorOf;
using sqlite::Exec;
using sqlite::kColumns;

// The file systems on which WAL's shared memory cannot work.
bool OnNetworkFileSystem(const std::string& folder, std::string& kind) {
#ifdef __linux__
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0x6969UL: kind = "NFS"; return true;
        case 0x517BUL: kind = "SMB"; return true;
        case 0xFF534D42UL: kind = "CIFS"; return true;
        case 0xFE534D42UL: kind = "SMB2"; return true;
        default: return false;
    }
#else
    (void)folder;
    (void)kind;
    return false;
#endif
}

// Schema version 1: the records table and its indexes.
constexpr const char* kSchema1 =
    "CREATE TABLE records ("
    " id INTEGER PRIMARY KEY,"
    " uuid TEXT NOT NULL UNIQUE,"
    " time TEXT NOT NULL,"
    " channel INTEGER NOT NULL,"
    " port TEXT NOT NULL,"
    " unit TEXT NOT NULL,"
    " chip TEXT NOT NULL,"
    " operation TEXT NOT NULL,"
    " image TEXT NOT NULL,"
    " flash_crc INTEGER NOT NULL,"
    " flash_sum INTEGER NOT NULL,"
    " serial_text TEXT NOT NULL,"
    " serial INTEGER,"
    " result TEXT NOT NULL,"
    " result_code INTEGER NOT NULL,"
    " message TEXT NOT NULL,"
    " duration_ms INTEGER NOT NULL,"
    " station TEXT NOT NULL,"
    " operator TEXT NOT NULL,"
    " work_order TEXT NOT NULL,"
    " job TEXT NOT NULL);"
    "CREATE INDEX records_time ON records(time);"
    "CREATE INDEX records_serial ON records(serial);"
    "CREATE INDEX records_station ON records(station);"
    "CREATE INDEX records_job ON records(job);"
    "CREATE INDEX records_work_order ON records(work_order);";

// Schema version 2: the outbox of the records still to be sent to the plant
// database, in the order written. A forwarder claims a batch (claim, the
// claiming forwarder's token, and claimed_at, seconds since the epoch),
// sends it and deletes it; a claim left by a forwarder that died is taken
// again once it is stale. The records written before the outbox existed
// are queued too: the plant database gets a station's whole history.
constexpr const char* kSchema2 =
    "CREATE TABLE outbox ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " uuid TEXT NOT NULL,"
    " claim TEXT,"
    " claimed_at INTEGER);"
    "INSERT INTO outbox (uuid) SELECT uuid FROM records ORDER BY id;";

// Schema version 3: the series each record's serial number came from
// (empty for the records before it, and when no serial was written), and
// the index that finds a series' number.
constexpr const char* kSchema3 =
    "ALTER TABLE records ADD COLUMN series TEXT NOT NULL DEFAULT '';"
    "CREATE INDEX records_series_serial ON records(series, serial);";

// The first column of the first row of a query, as text; nothing when the
// query fails or gives no row.
std::optional<std::string> QueryText(sqlite3* db, const char* sql, int* code = nullptr) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::optional<std::string> out;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            out = text ? reinterpret_cast<const char*>(text) : "";
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(statement);
    if (code) *code = rc;
    return out;
}

// The store's schema version: 0 for a file without one yet.
int StoredVersion(sqlite3* db) {
    int rc = SQLITE_OK;
    const auto tables =
        QueryText(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='schema_version'", &rc);
    if (!tables || *tables == "0") return 0;
    const auto stored = QueryText(db, "SELECT version FROM schema_version", &rc);
    return stored ? std::atoi(stored->c_str()) : 0;
}

// Brings the store to the current version, one step per transaction; the
// version is read again inside each, so that programs opening a new store
// at once make it once.
bool Migrate(sqlite3* db, std::string& error) {
    for (;;) {
        if (!Exec(db, "BEGIN IMMEDIATE", error)) return false;
        const int version = StoredVersion(db);
        if (version >= kSchemaVersion) return Exec(db, "COMMIT", error);
        const int next = version + 1;
        bool done = true;
        if (next == 1)
            done =
                Exec(db, "CREATE TABLE schema_version (version INTEGER NOT NULL);", error) && Exec(db, kSchema1, error);
        if (next == 2) done = Exec(db, kSchema2, error);
        if (next == 3) done = Exec(db, kSchema3, error);
        const std::string row =
            "DELETE FROM schema_version; INSERT INTO schema_version VALUES (" + std::to_string(next) + ");";
        done = done && Exec(db, row.c_str(), error);
        if (!done || !Exec(db, "COMMIT", error)) {
            std::string ignored;
            Exec(db, "ROLLBACK", ignored);
            return false;
        }
    }
}

enum class Verdict { Ours, Foreign, Failed };

constexpr int kLockedRetries = 250;
constexpr std::chrono::milliseconds kLockedRetryPause{20};

// Whether an open file is this store (or empty, to become it), something
// else, or could not be read. Reads only: a foreign file stays untouched.
Verdict Inspect(sqlite3* db, int& version, std::string& error) {
    int rc = SQLITE_OK;
    const auto tables = QueryText(db, "SELECT count(*) FROM sqlite_master", &rc);
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
        error = ErrorOf(db);
        return Verdict::Foreign;
    }
    if (rc != SQLITE_OK || !tables) {
        error = ErrorOf(db);
        return Verdict::Failed;
    }
    if (*tables == "0") {
        version = 0;
        return Verdict::Ours;
    }
    const auto stored = QueryText(db, "SELECT version FROM schema_version", &rc);
    if (rc != SQLITE_OK || !stored) {
        error = "not a records database";
        return Verdict::Foreign;
    }
    version = std::atoi(stored->c_str());
    if (version < 1 || version > kSchemaVersion) {
        error = "records database of schema version " + *stored;
        return Verdict::Foreign;
    }
    return Verdict::Ours;
}

}  // namespace

struct RecordsStore::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* queue = nullptr;
    std::string path;
};

RecordsStore::RecordsStore() : impl_(std::make_unique<Impl>()) {}
RecordsStore::~RecordsStore() { Close(); }

bool RecordsStore::Available() { return true; }
bool RecordsStore::IsOpen() const { return impl_->db != nullptr; }
const std::string& RecordsStore::Path() const { return impl_->path; }

void RecordsStore::Close() {
    sqlite3_finalize(impl_->insert);
    impl_->insert = nullptr;
    sqlite3_finalize(impl_->queue);
    impl_->queue = nullptr;
    sqlite3_close(impl_->db);
    impl_->db = nullptr;
    impl_->path.clear();
}

std::optional<std::string> RecordsStore::Open(const std::string& folder, std::vector<std::string>& notes) {
    Close();
    std::string kind;
    const bool network = OnNetworkFileSystem(folder.empty() ? "." : folder, kind);
    std::string firstForeign;
    for (unsigned part = 0; part < kMaxStoreFiles; ++part) {
        const std::string path = folder + StoreFileName(part);
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            std::string error = "cannot open \"" + path + "\": " + ErrorOf(db);
            sqlite3_close(db);
            return error;
        }
        sqlite3_busy_timeout(db, 5000);
        int version = 0;
        std::string error;
        const Verdict verdict = Inspect(db, version, error);
        if (verdict == Verdict::Failed) {
            sqlite3_close(db);
            return "cannot read \"" + path + "\": " + error;
        }
        if (verdict == Verdict::Foreign) {
            sqlite3_close(db);
            notes.push_back("Records database \"" + path + "\" is not this program's (" + error +
                            "): it is left as it is");
            if (firstForeign.empty()) firstForeign = path;
            continue;
        }
        const char* journal = network ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL";
        // Programs opening a new store together can find it locked while one
        // switches the journal mode, which waits for no busy handler: each
        // tries again for as long as the busy timeout would have waited.
        std::string pragmaError;
        bool ready = false;
        for (int attempt = 0;; ++attempt) {
            error.clear();
            pragmaError.clear();
            ready = QueryText(db, journal).has_value() && Exec(db, "PRAGMA synchronous=FULL", pragmaError) &&
                    Migrate(db, error);
            const int rc = sqlite3_errcode(db) & 0xff;
            if (ready || (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || attempt >= kLockedRetries) break;
            std::this_thread::sleep_for(kLockedRetryPause);
        }
        if (!ready) {
            if (error.empty()) error = pragmaError.empty() ? ErrorOf(db) : pragmaError;
            sqlite3_close(db);
            return "cannot use \"" + path + "\": " + error;
        }
        const std::string sql =
            std::string("INSERT INTO records (") + kColumns + ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &impl_->insert, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, "INSERT INTO outbox (uuid) VALUES (?)", -1, &impl_->queue, nullptr) != SQLITE_OK) {
            error = ErrorOf(db);
            sqlite3_finalize(impl_->insert);
            impl_->insert = nullptr;
            sqlite3_close(db);
            return "cannot use \"" + path + "\": " + error;
        }
        impl_->db = db;
        impl_->path = path;
        if (network)
            notes.push_back("Records folder \"" + folder + "\" is on a network file system (" + kind +
                            "): the records database uses the rollback journal");
        if (!firstForeign.empty()) notes.push_back("Records database started beside it: \"" + path + "\"");
        return std::nullopt;
    }
    return "no usable records database in \"" + folder + "\" (" + std::to_string(kMaxStoreFiles) +
           " files are not this program's)";
}

std::optional<std::string> RecordsStore::Insert(const Row& r) {
    if (!impl_->db) return std::string("the records database is not open");
    sqlite3_stmt* s = impl_->insert;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    BindText(s, 1, r.Uuid);
    BindText(s, 2, r.Time);
    sqlite3_bind_int(s, 3, r.Channel);
    BindText(s, 4, r.Port);
    BindText(s, 5, r.Unit);
    BindText(s, 6, r.Chip);
    BindText(s, 7, r.Operation);
    BindText(s, 8, r.ImageFile);
    sqlite3_bind_int(s, 9, r.FlashCrc);
    sqlite3_bind_int(s, 10, r.FlashSum);
    BindText(s, 11, r.SerialText);
    if (r.Serial)
        sqlite3_bind_int64(s, 12, *r.Serial);
    else
        sqlite3_bind_null(s, 12);
    BindText(s, 13, r.Result);
    sqlite3_bind_int(s, 14, r.ResultCode);
    BindText(s, 15, r.Message);
    sqlite3_bind_int64(s, 16, r.DurationMs);
    BindText(s, 17, r.Station);
    BindText(s, 18, r.Operator);
    BindText(s, 19, r.WorkOrder);
    BindText(s, 20, r.Job);
    BindText(s, 21, r.Series);
    // The row and its place in the outbox in one transaction: the record
    // is on the disk (synchronous=FULL), and queued for the plant, when it
    // returns, or neither.
    sqlite3_stmt* q = impl_->queue;
    sqlite3_reset(q);
    BindText(q, 1, r.Uuid);
    std::string error;
    if (!Exec(impl_->db, "BEGIN IMMEDIATE", error)) return error;
    const bool stored = sqlite3_step(s) == SQLITE_DONE && sqlite3_step(q) == SQLITE_DONE;
    if (!stored) error = ErrorOf(impl_->db);
    sqlite3_reset(s);
    sqlite3_reset(q);
    if (stored && Exec(impl_->db, "COMMIT", error)) return std::nullopt;
    std::string ignored;
    Exec(impl_->db, "ROLLBACK", ignored);
    return error;
}

std::vector<Row> RecordsStore::ReadAll(std::optional<std::string>* error) const {
    std::vector<Row> rows;
    if (!impl_->db) return rows;
    const std::string sql = std::string("SELECT ") + kColumns + " FROM records ORDER BY id";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(impl_->db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        if (error) *error = ErrorOf(impl_->db);
        return rows;
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) rows.push_back(sqlite::ReadRow(s));
    if (rc != SQLITE_DONE && error) *error = ErrorOf(impl_->db);
    sqlite3_finalize(s);
    return rows;
}

std::optional<GoodHolder> RecordsStore::FindGoodHolder(const std::string& series, int64_t serial,
                                                       std::string* error) const {
    if (!impl_->db) {
        if (error) *error = "the records database is not open";
        return std::nullopt;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(impl_->db,
                           "SELECT time, station, channel, uuid FROM records"
                           " WHERE series = ?1 AND serial = ?2 AND result = 'OK' ORDER BY time, id LIMIT 1",
                           -1, &s, nullptr) != SQLITE_OK) {
        if (error) *error = ErrorOf(impl_->db);
        return std::nullopt;
    }
    BindText(s, 1, series);
    sqlite3_bind_int64(s, 2, serial);
    std::optional<GoodHolder> holder;
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        holder.emplace();
        holder->Time = sqlite::ColumnText(s, 0);
        holder->Station = sqlite::ColumnText(s, 1);
        holder->Channel = sqlite3_column_int(s, 2);
        holder->Uuid = sqlite::ColumnText(s, 3);
    } else if (rc != SQLITE_DONE && error) {
        *error = ErrorOf(impl_->db);
    }
    sqlite3_finalize(s);
    return holder;
}

std::string RecordsStore::PragmaValue(const std::string& name) const {
    if (!impl_->db) return {};
    const std::string sql = "PRAGMA " + name;
    return QueryText(impl_->db, sql.c_str()).value_or(std::string());
}

}  // namespace store
