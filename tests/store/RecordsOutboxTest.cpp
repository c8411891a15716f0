// The store's outbox: each record queued in the transaction that stores
// it, a version 1 store's records queued by the upgrade, and claims that
// keep two forwarders of one station apart.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

#include "store/RecordsOutbox.h"
#include "store/RecordsStore.h"
#include "support/TempDir.h"

namespace {

// Builds a minimal row whose UUID ends in i padded to twelve digits, so each i gives a distinct
// UUID; the channel runs 1 to 4 from i % 4, e.g. i = 1 gives channel 2, which the first test
// checks.
store::Row RowOf(int i) {
    store::Row r;
    char uuid[40];
    // The 24-character prefix plus twelve digits makes 36 characters, which fits the 40-byte
    // buffer with its terminator; i = 5 ends in 000000000005.
    std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012d", i);
    r.Uuid = uuid;
    r.Time = "2024-05-17T14:03:59+08:00";
    r.Channel = 1 + i % 4;
    r.Result = "OK";
    r.Station = "LINE-3";
    return r;
}

// A store with the records 0..count-1 and its outbox.
struct Filled {
    // The outbox is opened on the path of the store that already holds the rows, so it sees what
    // the inserts queued. db must be open before Path() is asked.
    explicit Filled(int count) {
        std::vector<std::string> notes;
        EXPECT_EQ(db.Open(dir.folder(), notes), std::nullopt);
        for (int i = 0; i < count; ++i) EXPECT_EQ(db.Insert(RowOf(i)), std::nullopt);
        EXPECT_EQ(outbox.Open(db.Path()), std::nullopt);
    }
    // dir is declared first, so it is constructed before db and outbox and destroyed after them.
    testing_support::TempDir dir;
    store::RecordsStore db;
    store::RecordsOutbox outbox;
};

std::vector<std::string> Uuids(const store::OutboxBatch& batch) {
    std::vector<std::string> out;
    for (const store::Row& r : batch.Rows) out.push_back(r.Uuid);
    return out;
}

// The test's Insert returns an optional error, so a value means the row was refused. Rows come
// back in the order they were written. A claim with room for 3 takes rows 0 to 2, Done removes
// them, and the next claim takes the two rows left. A third claim finds nothing.
TEST(RecordsOutbox, EveryStoredRecordWaitsInTheOrderWrittenAndARefusedOneDoesNot) {
    Filled f(5);
    EXPECT_TRUE(f.db.Insert(RowOf(2))) << "a UUID stored twice is refused";
    EXPECT_EQ(f.outbox.Waiting(), 5) << "and not queued again";
    store::OutboxBatch batch;
    // The arguments are the claimant's name, the most rows to take, and the claim time, in the
    // same units as kStaleClaimSeconds.
    ASSERT_EQ(f.outbox.Claim("a", 3, 1000, batch), std::nullopt);
    EXPECT_EQ(batch.Claimed, 3u);
    EXPECT_EQ(Uuids(batch), (std::vector<std::string>{RowOf(0).Uuid, RowOf(1).Uuid, RowOf(2).Uuid}));
    EXPECT_EQ(batch.Rows[1].Channel, 2) << "the whole record";
    ASSERT_EQ(f.outbox.Done(batch), std::nullopt);
    EXPECT_EQ(f.outbox.Waiting(), 2);
    // The same batch is reused. The result holds only rows 3 and 4, so Claim replaces the batch's
    // rows rather than adding to them.
    ASSERT_EQ(f.outbox.Claim("a", 3, 1000, batch), std::nullopt);
    EXPECT_EQ(Uuids(batch), (std::vector<std::string>{RowOf(3).Uuid, RowOf(4).Uuid}));
    ASSERT_EQ(f.outbox.Done(batch), std::nullopt);
    ASSERT_EQ(f.outbox.Claim("a", 3, 1000, batch), std::nullopt);
    EXPECT_EQ(batch.Claimed, 0u);
    EXPECT_EQ(f.outbox.Waiting(), 0);
}

TEST(RecordsOutbox, TwoForwardersClaimDifferentRecordsAndAReleasedOrStaleClaimIsTakenAgain) {
    Filled f(6);
    store::RecordsOutbox other;
    ASSERT_EQ(other.Open(f.db.Path()), std::nullopt);
    store::OutboxBatch mine, theirs;
    ASSERT_EQ(f.outbox.Claim("window", 4, 1000, mine), std::nullopt);
    // Rows 0 to 3 are held by the first outbox, so the second connection, claiming one second
    // later, gets only rows 4 and 5 even with room for 4.
    ASSERT_EQ(other.Claim("sync", 4, 1001, theirs), std::nullopt);
    EXPECT_EQ(mine.Rows.size(), 4u);
    EXPECT_EQ(Uuids(theirs), (std::vector<std::string>{RowOf(4).Uuid, RowOf(5).Uuid}));

    // The sync could not send: its records wait for anyone again.
    ASSERT_EQ(other.Release(theirs), std::nullopt);
    store::OutboxBatch again;
    // Room for 10, but only the released rows 4 and 5 come back, because the claims made at 1000
    // are live.
    ASSERT_EQ(f.outbox.Claim("window2", 10, 1002, again), std::nullopt);
    EXPECT_EQ(Uuids(again), Uuids(theirs)) << "the window's live claim is not taken";

    // The window died holding its claims: once stale, they are taken again.
    store::OutboxBatch late;
    // One second short of stale for the claims made at 1000. The claims window2 made at 1002 are
    // younger still, so nothing is taken.
    ASSERT_EQ(other.Claim("sync", 10, 1000 + store::RecordsOutbox::kStaleClaimSeconds - 1, late), std::nullopt);
    EXPECT_EQ(late.Claimed, 0u);
    // At 1003 + kStaleClaimSeconds the claims made at 1000 and 1002 are both older than the limit,
    // so all six rows go to sync.
    ASSERT_EQ(other.Claim("sync", 10, 1003 + store::RecordsOutbox::kStaleClaimSeconds, late), std::nullopt);
    EXPECT_EQ(late.Rows.size(), 6u);
    // The old claimant's Done deletes nothing it no longer holds.
    ASSERT_EQ(f.outbox.Done(mine), std::nullopt);
    // Waiting still counts the six rows that sync now holds, so Waiting includes claimed rows and
    // not only free ones.
    EXPECT_EQ(f.outbox.Waiting(), 6);
    ASSERT_EQ(other.Done(late), std::nullopt);
    EXPECT_EQ(f.outbox.Waiting(), 0);
}

TEST(RecordsOutbox, AVersionOneStoreQueuesItsRecordsWhenUpgraded) {
    testing_support::TempDir dir;
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir.folder() + "records.sqlite").c_str(), &raw), SQLITE_OK);
    // The first schema, as the program before the outbox made it.
    const char* v1 =
        "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1);"
        "CREATE TABLE records (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, time TEXT NOT NULL,"
        " channel INTEGER NOT NULL, port TEXT NOT NULL, unit TEXT NOT NULL, chip TEXT NOT NULL,"
        " operation TEXT NOT NULL, image TEXT NOT NULL, flash_crc INTEGER NOT NULL, flash_sum INTEGER NOT NULL,"
        " serial_text TEXT NOT NULL, serial INTEGER, result TEXT NOT NULL, result_code INTEGER NOT NULL,"
        " message TEXT NOT NULL, duration_ms INTEGER NOT NULL, station TEXT NOT NULL, operator TEXT NOT NULL,"
        " work_order TEXT NOT NULL, job TEXT NOT NULL);"
        "INSERT INTO records VALUES (1,'u-1','t',1,'','','','','',0,0,'',NULL,'OK',0,'',0,'S','','','');"
        "INSERT INTO records VALUES (2,'u-2','t',2,'','','','','',0,0,'',NULL,'OK',0,'',0,'S','','','');";
    // Builds the version 1 file by hand, then closes the handle so RecordsStore is the only
    // connection when it upgrades the file.
    ASSERT_EQ(sqlite3_exec(raw, v1, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);

    store::RecordsStore db;
    std::vector<std::string> notes;
    ASSERT_EQ(db.Open(dir.folder(), notes), std::nullopt);
    EXPECT_EQ(db.Path(), dir.folder() + "records.sqlite") << "upgraded in place";
    ASSERT_EQ(db.Insert(RowOf(3)), std::nullopt);
    store::RecordsOutbox outbox;
    ASSERT_EQ(outbox.Open(db.Path()), std::nullopt);
    store::OutboxBatch batch;
    ASSERT_EQ(outbox.Claim("t", 10, 1, batch), std::nullopt);
    // The upgrade queues the old rows u-1 and u-2 ahead of the row inserted after it.
    EXPECT_EQ(Uuids(batch), (std::vector<std::string>{"u-1", "u-2", RowOf(3).Uuid}));
}

}  // namespace
