// The series of a record's serial number: a store of the version before it
// read as it is and brought up to date in place (its rows with no series),
// the series as a filter, and the first good chip of a series holding a
// number, which the station asks before a number is written.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "store/RecordsQuery.h"
#include "store/RecordsStore.h"
#include "support/TempDir.h"

namespace {

store::Row RowOf(const std::string& uuid, const std::string& time, const std::string& series,
                 std::optional<int64_t> serial, bool good, int channel = 1) {
    store::Row r;
    r.Uuid = uuid;
    r.Time = time;
    r.Channel = channel;
    r.Operation = "auto";
    r.Serial = serial;
    r.SerialText = serial ? std::to_string(*serial) : "";
    r.Result = good ? "OK" : "NG";
    r.Station = "LINE-" + uuid;
    r.Series = series;
    return r;
}

std::string Text(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return out;
}

std::string Uuids(const std::vector<store::Row>& rows) {
    std::string text;
    for (const store::Row& r : rows) text += (text.empty() ? "" : ",") + r.Uuid;
    return text;
}

TEST(RecordsSeries, AVersionTwoStoreIsReadAsItIsAndUpgradedInPlace) {
    testing_support::TempDir dir;
    const std::string path = dir.folder() + "records.sqlite";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // The schema of version 2, as the program before the series column made it.
    const char* v2 =
        "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (2);"
        "CREATE TABLE records (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, time TEXT NOT NULL,"
        " channel INTEGER NOT NULL, port TEXT NOT NULL, unit TEXT NOT NULL, chip TEXT NOT NULL,"
        " operation TEXT NOT NULL, image TEXT NOT NULL, flash_crc INTEGER NOT NULL, flash_sum INTEGER NOT NULL,"
        " serial_text TEXT NOT NULL, serial INTEGER, result TEXT NOT NULL, result_code INTEGER NOT NULL,"
        " message TEXT NOT NULL, duration_ms INTEGER NOT NULL, station TEXT NOT NULL, operator TEXT NOT NULL,"
        " work_order TEXT NOT NULL, job TEXT NOT NULL);"
        "CREATE INDEX records_serial ON records(serial);"
        "CREATE TABLE outbox (seq INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL, claim TEXT,"
        " claimed_at INTEGER);"
        "INSERT INTO records VALUES (1,'u-1','2024-05-17T10:00:00+08:00',1,'','','','auto','',0,0,'0x00000100',256,"
        "'OK',0,'',0,'S','','','ABC');"
        "INSERT INTO outbox (uuid) VALUES ('u-1');";
    ASSERT_EQ(sqlite3_exec(raw, v2, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);

    // Read before any program opened it for writing: as it is, the series
    // empty; a query by series finds nothing and fails in nothing.
    store::RecordsFilter bySeries;
    bySeries.Series = "LINE-A";
    for (const auto& [filter, expected] :
         {std::pair{store::RecordsFilter{}, std::string("u-1")}, std::pair{bySeries, std::string()}}) {
        store::QueryAnswer answer;
        ASSERT_EQ(store::QueryRecords(dir.folder(), filter, answer), std::nullopt);
        EXPECT_EQ(Uuids(answer.rows), expected);
        for (const store::Row& r : answer.rows) EXPECT_EQ(r.Series, "");
    }
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(Text(raw, "SELECT version FROM schema_version"), "2") << "a query changes nothing";
    sqlite3_close(raw);

    store::RecordsStore db;
    std::vector<std::string> notes;
    ASSERT_EQ(db.Open(dir.folder(), notes), std::nullopt);
    EXPECT_EQ(db.Path(), path) << "upgraded in place";
    ASSERT_EQ(db.Insert(RowOf("u-2", "2024-05-17T11:00:00+08:00", "LINE-A", 0x100, true)), std::nullopt);
    const auto rows = db.ReadAll();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Series, "") << "the old row";
    EXPECT_EQ(rows[0].Serial, 0x100);
    EXPECT_EQ(rows[1].Series, "LINE-A");
    store::QueryAnswer answer;
    ASSERT_EQ(store::QueryRecords(dir.folder(), bySeries, answer), std::nullopt);
    EXPECT_EQ(Uuids(answer.rows), "u-2");
    EXPECT_TRUE(store::Matches(rows[1], bySeries));
    EXPECT_FALSE(store::Matches(rows[0], bySeries));
    db.Close();

    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(Text(raw, "SELECT version FROM schema_version"), std::to_string(store::kSchemaVersion));
    EXPECT_EQ(Text(raw, "SELECT count(*) FROM sqlite_master WHERE name = 'records_series_serial'"), "1");
    EXPECT_EQ(Text(raw, "SELECT count(*) FROM outbox"), "2") << "the old row still waits, the new one too";
    sqlite3_close(raw);
}

TEST(RecordsSeries, TheGoodHolderIsTheFirstGoodChipOfThatSeriesWithThatNumber) {
    testing_support::TempDir dir;
    store::RecordsStore db;
    std::vector<std::string> notes;
    ASSERT_EQ(db.Open(dir.folder(), notes), std::nullopt);
    const store::Row rows[] = {
        RowOf("a-ng", "2024-05-17T09:00:00+08:00", "LINE-A", 5, false),
        RowOf("a-late", "2024-05-17T11:00:00+08:00", "LINE-A", 5, true, 4),
        RowOf("a-first", "2024-05-17T10:00:00+08:00", "LINE-A", 5, true, 3),
        RowOf("b", "2024-05-17T08:00:00+08:00", "LINE-B", 5, true, 2),
        RowOf("a6-ng", "2024-05-17T08:00:00+08:00", "LINE-A", 6, false),
        RowOf("none", "2024-05-17T08:00:00+08:00", "", 7, true),
    };
    for (const store::Row& r : rows) ASSERT_EQ(db.Insert(r), std::nullopt);
    const struct {
        const char* series;
        int64_t serial;
        const char* holder;  // nullptr: none
    } cases[] = {
        {"LINE-A", 5, "a-first"},  // the earliest good one, not the first written
        {"LINE-B", 5, "b"},        // another series' number is its own
        {"LINE-A", 6, nullptr},    // a failed chip holds nothing
        {"LINE-A", 7, nullptr},    // a chip of no series is no holder
        {"LINE-C", 5, nullptr},   {"", 7, "none"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto holder = db.FindGoodHolder(c.series, c.serial, &error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(holder.has_value(), c.holder != nullptr) << c.series << " " << c.serial;
        if (!holder) continue;
        EXPECT_EQ(holder->Uuid, c.holder);
    }
    const auto first = db.FindGoodHolder("LINE-A", 5);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Time, "2024-05-17T10:00:00+08:00");
    EXPECT_EQ(first->Station, "LINE-a-first");
    EXPECT_EQ(first->Channel, 3);

    db.Close();
    std::string error;
    EXPECT_FALSE(db.FindGoodHolder("LINE-A", 5, &error));
    EXPECT_NE(error, "") << "a closed store says so rather than answering none";
}

}  // namespace
