// The records database: its journal and sync settings and schema version,
// a row read back as written, and files that are not this store's (garbage
// bytes, another program's database, a newer schema) left untouched with a
// new store started beside them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "store/RecordsStore.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as binary, so a comparison before and after Open shows whether any byte
// changed.
std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Fills every field. The message and series carry both quote characters, so the round trip checks
// that quotes are stored as they are.
store::Row SomeRow(const std::string& uuid) {
    store::Row r;
    r.Uuid = uuid;
    r.Time = "2024-05-17T14:03:59+08:00";
    r.Channel = 3;
    r.Port = "/dev/ttyUSB2";
    r.Unit = "Rombex200ZOZ V2.14";
    r.Chip = "HC32F460";
    r.Operation = "auto";
    r.ImageFile = "app.hex";
    r.FlashCrc = 0xBEEF;
    r.FlashSum = 0x1234;
    r.SerialText = "0x00000101";
    r.Serial = 0x101;
    r.Result = "NG";
    r.ResultCode = -1;
    r.Message = "'=quoted, \"as\" is";
    r.DurationMs = 1234;
    r.Station = "LINE-3";
    r.Operator = "Alice";
    r.WorkOrder = "4711";
    r.Job = "ABC";
    r.Series = "LINE-3 'A'";
    return r;
}

void ExpectSameRow(const store::Row& a, const store::Row& b) {
    EXPECT_EQ(a.Uuid, b.Uuid);
    EXPECT_EQ(a.Time, b.Time);
    EXPECT_EQ(a.Channel, b.Channel);
    // The five text fields are compared as one concatenation.
    EXPECT_EQ(a.Port + a.Unit + a.Chip + a.Operation + a.ImageFile,
              b.Port + b.Unit + b.Chip + b.Operation + b.ImageFile);
    EXPECT_EQ(a.FlashCrc, b.FlashCrc);
    EXPECT_EQ(a.FlashSum, b.FlashSum);
    EXPECT_EQ(a.SerialText, b.SerialText);
    EXPECT_EQ(a.Serial, b.Serial);
    EXPECT_EQ(a.Result, b.Result);
    EXPECT_EQ(a.ResultCode, b.ResultCode);
    EXPECT_EQ(a.Message, b.Message);
    EXPECT_EQ(a.DurationMs, b.DurationMs);
    EXPECT_EQ(a.Station, b.Station);
    EXPECT_EQ(a.Operator, b.Operator);
    EXPECT_EQ(a.WorkOrder, b.WorkOrder);
    EXPECT_EQ(a.Job, b.Job);
    EXPECT_EQ(a.Series, b.Series);
}

TEST(RecordsStore, NewStoreIsWalWithFullSyncAtTheCurrentSchemaVersion) {
    testing_support::TempDir dir;
    store::RecordsStore db;
    std::vector<std::string> notes;
    ASSERT_EQ(db.Open(dir.folder(), notes), std::nullopt);
    EXPECT_EQ(db.Path(), dir.folder() + "records.sqlite");
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(db.PragmaValue("journal_mode"), "wal");
    EXPECT_EQ(db.PragmaValue("synchronous"), "2") << "FULL";

    store::Row noSerial = SomeRow("6f1c1f4e-6f0b-4c3a-9d55-0b1e2a3c4d5e");
    noSerial.SerialText.clear();
    noSerial.Serial.reset();
    noSerial.Operation = "unit";
    ASSERT_EQ(db.Insert(SomeRow("0f8fad5b-d9cb-469f-a165-70867728950e")), std::nullopt);
    ASSERT_EQ(db.Insert(noSerial), std::nullopt);
    // Inserting the same UUID again returns an error text.
    EXPECT_TRUE(db.Insert(noSerial)) << "a UUID is stored once";

    // Opened again (a new program run): the same store, its rows kept.
    db.Close();
    // Opening the same folder after Close finds the same file again and keeps its rows.
    ASSERT_EQ(db.Open(dir.folder(), notes), std::nullopt);
    EXPECT_EQ(db.Path(), dir.folder() + "records.sqlite");
    std::optional<std::string> error;
    const auto rows = db.ReadAll(&error);
    EXPECT_EQ(error, std::nullopt);
    ASSERT_EQ(rows.size(), 2u);
    // Rows come back in insert order, the row with a serial first.
    ExpectSameRow(rows[0], SomeRow("0f8fad5b-d9cb-469f-a165-70867728950e"));
    ExpectSameRow(rows[1], noSerial);
    EXPECT_FALSE(rows[1].Serial) << "stored as NULL";

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir.folder() + "records.sqlite").c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT version FROM schema_version", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), store::kSchemaVersion);
    sqlite3_finalize(s);
    // The first row by id has a serial, and typeof must say integer, so the serial is stored as an
    // integer rather than as text.
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT typeof(serial) FROM records ORDER BY id", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "integer");
    sqlite3_finalize(s);
    sqlite3_close(raw);
}

// Makes a database file of another program, or of a newer schema.
void WriteDatabase(const fs::path& path, const char* sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.string().c_str(), &raw), SQLITE_OK);
    // The connection is closed before the store looks at the file, so the tables are written to
    // disk.
    ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
}

// Each case writes a foreign records.sqlite. The store must open records-2.sqlite, leave every
// byte of the old file as it was, and create no -wal file beside it. It gives two notes, the first
// naming the old file and the second the new one.
TEST(RecordsStore, AFileThatIsNotThisStoreIsLeftAndANewStoreStartsBesideIt) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"garbage bytes",
         [](const fs::path& p) {
             std::ofstream(p, std::ios::binary) << std::string(8192, '\xA5') << "not a database";
         }},
        {"a truncated header",
         [](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string("SQLite format 3\0\x10", 18); }},
        {"another program's database",
         [](const fs::path& p) {
             WriteDatabase(p, "CREATE TABLE customers (name TEXT); INSERT INTO customers VALUES ('x');");
         }},
        {"a newer schema",
         [](const fs::path& p) {
             // A schema_version of 99 stands beyond any version this store writes, so the file
             // counts as not this store's.
             WriteDatabase(p, "CREATE TABLE schema_version (version INTEGER); INSERT INTO schema_version VALUES (99);");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so the cases do not see one another's files.
        testing_support::TempDir dir;
        const fs::path old = dir.path() / "records.sqlite";
        c.make(old);
        // The bytes are captured before Open so the later comparison covers everything the store
        // did.
        const std::string before = FileBytes(old);
        store::RecordsStore db;
        std::vector<std::string> notes;
        ASSERT_EQ(db.Open(dir.folder(), notes), std::nullopt);
        EXPECT_EQ(db.Path(), dir.folder() + "records-2.sqlite");
        ASSERT_EQ(db.Insert(SomeRow("0f8fad5b-d9cb-469f-a165-70867728950e")), std::nullopt);
        db.Close();
        EXPECT_EQ(FileBytes(old), before) << "never overwritten";
        EXPECT_FALSE(fs::exists(dir.path() / "records.sqlite-wal"));
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_NE(notes[0].find(old.string()), std::string::npos) << notes[0];
        EXPECT_NE(notes[1].find("records-2.sqlite"), std::string::npos) << notes[1];
        // The next run finds its own store beside the foreign file.
        notes.clear();
        // A second Open skips the foreign file again and reuses records-2.sqlite with its one row
        // rather than starting yet another file.
        ASSERT_EQ(db.Open(dir.folder(), notes), std::nullopt);
        EXPECT_EQ(db.Path(), dir.folder() + "records-2.sqlite");
        EXPECT_EQ(db.ReadAll().size(), 1u);
    }
}

TEST(RecordsStore, AFolderThatCannotHoldTheStoreIsAnError) {
    testing_support::TempDir dir;
    store::RecordsStore db;
    std::vector<std::string> notes;
    // The folder does not exist, so Open fails, and the error names records.sqlite. The store
    // stays closed, and a later Insert returns an error.
    const auto error = db.Open(dir.folder() + "missing/", notes);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("records.sqlite"), std::string::npos) << *error;
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(db.Insert(SomeRow("0f8fad5b-d9cb-469f-a165-70867728950e")));
}

}  // namespace
