// Reading and importing the records database on systems with SQLite.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "store/PosixSqlite.h"
#include "store/RecordsQuery.h"

namespace store {

namespace {

// The columns of a store file of the version: a file not yet brought to
// the current schema (nothing opened it for writing since) is read as it
// is, the later columns empty.
std::string SelectOf(int version) {
    if (version >= 3) return std::string("SELECT ") + sqlite::kColumns + " FROM records";
    std::string columns = sqlite::kColumns;
    columns.resize(columns.rfind(','));
    return "SELECT " + columns + ",'' AS series FROM records";
}

// The WHERE clause of the filter and the texts it binds, in order. A time
// with the bound as its prefix sorts after the bound and before the bound
// followed by 0x7F (the times are ASCII), so both bounds use the time
// index.
struct Where {
    std::string sql;
    std::vector<std::string> texts;
    std::optional<int64_t> serial;
    std::optional<int> channel;
};

Where WhereOf(const RecordsFilter& f, int version) {
    Where w;
    std::vector<std::string> terms;
    if (f.From) {
        terms.push_back("time >= ?");
        w.texts.push_back(*f.From);
    }
    if (f.To) {
        terms.push_back("time < ?");
        w.texts.push_back(*f.To + '\x7F');
    }
    const std::pair<const char*, const std::optional<std::string>*> exact[] = {
        {"station = ?", &f.Station},
        {"job = ?", &f.Job},
        {"work_order = ?", &f.WorkOrder},
        {version >= 3 ? "series = ?" : "'' = ?", &f.Series}};
    for (const auto& [term, value] : exact)
        if (*value) {
            terms.push_back(term);
            w.texts.push_back(**value);
        }
    std::string sql;
    for (const std::string& t : terms) sql += (sql.empty() ? " WHERE " : " AND ") + t;
    if (f.Serial) sql += std::string(sql.empty() ? " WHERE " : " AND ") + "serial = ?";
    if (f.Channel) sql += std::string(sql.empty() ? " WHERE " : " AND ") + "channel = ?";
    w.sql = sql;
    w.serial = f.Serial;
    w.channel = f.Channel;
    return w;
}

// The schema version of the open file when it is a records database this
// program can read; 0 when it is not.
int VersionIfOurs(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(db, "SELECT version FROM schema_version", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        version = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return version >= 1 && version <= kSchemaVersion ? version : 0;
}

// The matching rows of one store file; false with the error when it is
// ours and cannot be read, false without one when it is not ours.
bool ReadFile(const std::string& path, const RecordsFilter& filter, std::vector<Row>& rows, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = "cannot open \"" + path + "\": " + sqlite::ErrorOf(db);
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    const int version = VersionIfOurs(db);
    if (!version) {
        sqlite3_close(db);
        return false;
    }
    const Where where = WhereOf(filter, version);
    const std::string sql = SelectOf(version) + where.sql + " ORDER BY time, id";
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        int at = 1;
        for (const std::string& text : where.texts) sqlite::BindText(s, at++, text);
        if (where.serial) sqlite3_bind_int64(s, at++, *where.serial);
        if (where.channel) sqlite3_bind_int(s, at++, *where.channel);
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) rows.push_back(sqlite::ReadRow(s));
    }
    if (rc != SQLITE_DONE) error = "cannot read \"" + path + "\": " + sqlite3_errmsg(db);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return error.empty();
}

}  // namespace

std::optional<std::string> QueryRecords(const std::string& folder, const RecordsFilter& filter, QueryAnswer& answer) {
    // The store files follow each other without gaps (RecordsStore::Open
    // takes the first that is not foreign).
    for (unsigned part = 0; part < kMaxStoreFiles; ++part) {
        const std::string path = folder + StoreFileName(part);
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(path, ignored)) break;
        std::vector<Row> rows;
        std::string error;
        if (!ReadFile(path, filter, rows, error)) {
            if (!error.empty()) return error;
            continue;  // not ours
        }
        answer.files.push_back(path);
        answer.counts.push_back(rows.size());
        answer.rows.insert(answer.rows.end(), std::make_move_iterator(rows.begin()),
                           std::make_move_iterator(rows.end()));
    }
    std::stable_sort(answer.rows.begin(), answer.rows.end(),
                     [](const Row& a, const Row& b) { return a.Time < b.Time; });
    return std::nullopt;
}

std::optional<std::string> ImportRows(const std::string& folder, const std::vector<Row>& rows, ImportAnswer& answer) {
    QueryAnswer held;
    if (auto error = QueryRecords(folder, {}, held)) return error;
    std::unordered_set<std::string> uuids;
    for (const Row& r : held.rows) uuids.insert(r.Uuid);
    held.rows.clear();

    RecordsStore db;
    bool opened = false;
    for (const Row& row : rows) {
        if (row.Uuid.empty() || !uuids.insert(row.Uuid).second) {
            ++answer.present;
            continue;
        }
        if (!opened) {
            if (auto error = db.Open(folder, answer.notes)) return error;
            opened = true;
            answer.path = db.Path();
        }
        if (auto error = db.Insert(row)) return "cannot write to \"" + db.Path() + "\": " + *error;
        ++answer.imported;
    }
    return std::nullopt;
}

}  // namespace store
