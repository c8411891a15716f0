// Chip records through the records thread: a record in the day's CSV file
// and in the records database with the same UUID and every field, the queue
// drained when the recorder closes, and an unwritable folder reported once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "app/ChipRecorder.h"
#include "app/ProductionStats.h"
#include "app/RecordsWriter.h"
#include "store/RecordsStore.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Every field gets a value unlike its default, so a column lost or swapped between the record, the
// CSV line and the database row shows in the comparisons below. The first test also checks
// FlashCrc, FlashSum, Message and DurationMs against these literals, so changing one here means
// changing those checks too.
app::ChipRecord PcChip() {
    app::ChipRecord r;
    r.Time = "2024-05-17T14:03:59+08:00";
    r.Channel = 2;
    r.Port = "/dev/ttyUSB1";
    r.Unit = "Rombex200ZOZ V2.14";
    r.Chip = "HC32F460";
    r.Operation = "auto";
    r.ImageFile = "app.hex";
    r.FlashCrc = 0x1A2B;
    r.FlashSum = 0x00FF;
    // Hex text that the database also keeps as a number: "0x00000101" comes back as Serial 0x101,
    // that is 257.
    r.Serial = "0x00000101";
    r.Good = true;
    // A leading '=', a comma and embedded quotes. The CSV line must carry all three and read back
    // as the same record, while the database row is compared with the raw text.
    r.Message = "=1+1, \"quoted\"";
    r.DurationMs = 1234;
    r.Station = "LINE-3";
    r.Operator = "Alice";
    r.WorkOrder = "4711";
    r.Job = "ABC";
    return r;
}

// Reads the day's CSV file at the temp folder's root. If reading fails, the error text goes into a
// non-fatal failure and an empty list comes back, so the size assertions after it fail instead of
// indexing a missing result.
std::vector<app::ChipRecord> CsvRecords(const testing_support::TempDir& dir) {
    std::string error;
    const auto file = app::ReadRecordsFile(dir.folder() + "records-2024-05-17.csv", error);
    EXPECT_TRUE(file) << error;
    return file ? file->Records : std::vector<app::ChipRecord>{};
}

// Opens a second store on the same folder, apart from the recorder's, so the rows are those that
// reached the disk. Open gives std::nullopt on success, and the notes it fills are not checked.
std::vector<store::Row> DatabaseRows(const testing_support::TempDir& dir) {
    store::RecordsStore db;
    std::vector<std::string> notes;
    EXPECT_EQ(db.Open(dir.folder(), notes), std::nullopt);
    return db.ReadAll();
}

TEST(RecordsDatabase, ARecordIsInTheCsvFileAndTheDatabaseWithOneUuid) {
    testing_support::TempDir dir;
    // A unit operation with an empty serial, a failed result and code 0x2C, so the no-serial and
    // failure columns are covered beside the good PC record.
    app::ChipRecord unitChip = PcChip();
    unitChip.Operation = "unit";
    unitChip.Serial = "";
    unitChip.Good = false;
    unitChip.ResultCode = 0x2C;
    {
        // The recorder lives in an inner scope so it is destroyed before either file is read back.
        app::ChipRecorder recorder;
        recorder.SetFolder(dir.folder());
        int reported = 0;
        // Each report callback only counts; with a writable folder neither should run.
        recorder.Write(PcChip(), [&](const std::string&) { ++reported; });
        recorder.Write(unitChip, [&](const std::string&) { ++reported; });
        ASSERT_TRUE(recorder.Flush());
        EXPECT_EQ(reported, 0);
    }
    const auto csv = CsvRecords(dir);
    const auto rows = DatabaseRows(dir);
    ASSERT_EQ(csv.size(), 2u);
    ASSERT_EQ(rows.size(), 2u);
    // A lowercase version-4 UUID: the third group starts with 4, and the fourth with 8, 9, a or b.
    const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(std::regex_match(csv[i].Uuid, v4)) << csv[i].Uuid;
        EXPECT_EQ(rows[i].Uuid, csv[i].Uuid) << "CSV and database reconcile";
        app::ChipRecord expected = i == 0 ? PcChip() : unitChip;
        // The writer assigns the UUID, so the expected record takes it from the CSV line before
        // the whole line is compared through RecordLine.
        expected.Uuid = csv[i].Uuid;
        EXPECT_EQ(app::RecordLine(csv[i]), app::RecordLine(expected)) << "every CSV field as written";
        // The wanted row comes from StoreRow on the same record, so the checks test what reached
        // the database against that conversion rather than against hand-written values.
        const store::Row want = app::StoreRow(expected);
        const store::Row& got = rows[i];
        EXPECT_EQ(got.Time, want.Time);
        EXPECT_EQ(got.Channel, want.Channel);
        // The five text fields are joined with '|' so they are compared in one expectation.
        EXPECT_EQ(got.Port + "|" + got.Unit + "|" + got.Chip + "|" + got.Operation + "|" + got.ImageFile,
                  want.Port + "|" + want.Unit + "|" + want.Chip + "|" + want.Operation + "|" + want.ImageFile);
        EXPECT_EQ(got.FlashCrc, 0x1A2B);
        EXPECT_EQ(got.FlashSum, 0x00FF);
        EXPECT_EQ(got.SerialText, want.SerialText);
        EXPECT_EQ(got.Result, want.Result);
        EXPECT_EQ(got.ResultCode, want.ResultCode);
        EXPECT_EQ(got.Message, "=1+1, \"quoted\"") << "the database holds the text itself, unguarded";
        EXPECT_EQ(got.DurationMs, 1234);
        EXPECT_EQ(got.Station + "|" + got.Operator + "|" + got.WorkOrder + "|" + got.Job, "LINE-3|Alice|4711|ABC");
    }
    EXPECT_EQ(rows[0].Serial, 0x101) << "the serial as a number";
    EXPECT_FALSE(rows[1].Serial) << "a unit's own chip has none";
    // Two records written back to back get two different UUIDs.
    EXPECT_NE(rows[0].Uuid, rows[1].Uuid);
}

TEST(RecordsDatabase, ClosingTheRecorderWritesEveryQueuedRecord) {
    testing_support::TempDir dir;
    // Each record's DurationMs is its index, the tag the order check reads back.
    constexpr int kRecords = 300;
    {
        app::ChipRecorder recorder;
        recorder.SetFolder(dir.folder());
        for (int i = 0; i < kRecords; ++i) {
            app::ChipRecord r = PcChip();
            r.DurationMs = i;
            // An empty callback: these writes have no failure handler.
            recorder.Write(r, {});
        }
    }  // no Flush: the destructor drains the queue
    const auto rows = DatabaseRows(dir);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kRecords));
    ASSERT_EQ(CsvRecords(dir).size(), static_cast<size_t>(kRecords));
    std::set<std::string> uuids;
    for (int i = 0; i < kRecords; ++i) {
        // Row i must carry DurationMs i, so the queue goes out first in, first out.
        EXPECT_EQ(rows[static_cast<size_t>(i)].DurationMs, i) << "in the order written";
        uuids.insert(rows[static_cast<size_t>(i)].Uuid);
    }
    // 300 distinct UUIDs in the set means no UUID was handed out twice.
    EXPECT_EQ(uuids.size(), static_cast<size_t>(kRecords));
}

// A read-only records folder; the administrator writes into those anyway,
// so for it a file stands where the folder should be.
void MakeUnwritable(const fs::path& folder) {
    // Effective user id 0 is root, which chmod does not stop, so a plain file put at the folder's
    // path makes every file creation under it fail.
    if (::geteuid() == 0) {
        std::ofstream(folder) << "not a folder";
    } else {
        // For other users the folder exists with mode 0555: readable and listable, but not
        // writable.
        fs::create_directory(folder);
        ::chmod(folder.c_str(), 0555);
    }
}

// Undoes MakeUnwritable by the same branch: root swaps the file for a real folder, and other users
// get mode 0755 back.
void MakeWritable(const fs::path& folder) {
    if (::geteuid() == 0) {
        fs::remove(folder);
        fs::create_directory(folder);
    } else {
        ::chmod(folder.c_str(), 0755);
    }
}

TEST(RecordsDatabase, AReadOnlyFolderIsReportedOnceThroughTheEventQueue) {
    testing_support::TempDir dir;
    MakeUnwritable(dir.path() / "Log");
    kit::EventQueue events;
    std::vector<std::string> reports;
    {
        app::ChipRecorder recorder;
        // dir.folder() is joined to file names by plain concatenation, so it ends in a separator,
        // and the trailing slash keeps "Log/" in that form.
        recorder.SetFolder(dir.folder() + "Log/");
        // With an event queue set, failure reports are posted to it, so they run only when the
        // queue is drained.
        recorder.SetEvents(events);
        for (int i = 0; i < 3; ++i) recorder.Write(PcChip(), [&](const std::string& text) { reports.push_back(text); });
        ASSERT_TRUE(recorder.Flush());
        EXPECT_TRUE(reports.empty()) << "reports come on the UI thread's turn";
        events.drain();
        // Three failed records give one report: the failure is reported once per spell of
        // failures.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("records-2024-05-17.csv"), std::string::npos) << reports[0];
        EXPECT_NE(reports[0].find("records database"), std::string::npos) << reports[0];
        // The session's statistics count all three chips even though none reached a file.
        EXPECT_EQ(recorder.Session().Total.Chips(), 3u);

        EXPECT_EQ(recorder.Waiting(), 3u) << "the records wait in memory";

        // Once the folder is writable, the next write also takes the three records waiting in
        // front of it.
        MakeWritable(dir.path() / "Log");
        recorder.Write(PcChip(), [&](const std::string& text) { reports.push_back(text); });
        ASSERT_TRUE(recorder.Flush());
        events.drain();
        EXPECT_EQ(reports.size(), 1u) << "written again: the spell ends";
        EXPECT_EQ(recorder.Waiting(), 0u);
    }
    store::RecordsStore db;
    std::vector<std::string> notes;
    // Opened after the recorder is gone, so all of its work is on disk.
    ASSERT_EQ(db.Open(dir.folder() + "Log/", notes), std::nullopt);
    EXPECT_EQ(db.ReadAll().size(), 4u) << "the three that waited and the new one";
}

// A disk that fills (the writer's fault hook stands for ENOSPC on both the
// CSV file and the database): the records wait in order, keep their UUIDs,
// and go out in order once writing works again, with one log line.
const char* gFault = nullptr;
// Returns the global text while it is set, and no fault when it is null. The writer calls this as
// its fault hook, so the test turns the fault on and off by assigning gFault between writes.
std::optional<std::string> Fault() { return gFault ? std::optional<std::string>(gFault) : std::nullopt; }

// DurationMs tags the order, and Serial is the decimal text of 0x100 + i, so record 3 carries
// "259" and each record differs.
app::ChipRecord Numbered(int i) {
    app::ChipRecord r = PcChip();
    r.DurationMs = i;
    r.Serial = std::to_string(0x100 + i);
    return r;
}

TEST(RecordsDatabase, AFullDiskHoldsTheRecordsInOrderUntilWritingWorks) {
    testing_support::TempDir dir;
    app::RecordsWriter writer;
    writer.faultHook = Fault;
    // Record 0 is written before any fault, so the CSV file and the database already hold one
    // record.
    ASSERT_FALSE(writer.Write(dir.folder(), Numbered(0)).failure);
    gFault = "No space left on device";
    // The first failed write returns the fault's text and one waiting record.
    const auto first = writer.Write(dir.folder(), Numbered(1));
    ASSERT_TRUE(first.failure);
    EXPECT_NE(first.failure->find("No space left on device"), std::string::npos) << *first.failure;
    EXPECT_EQ(first.waiting, 1u);
    // Records 2 to 4 fail as well but report nothing, joining the queue behind record 1.
    for (int i = 2; i < 5; ++i) EXPECT_FALSE(writer.Write(dir.folder(), Numbered(i)).failure) << "once a spell";
    // A retry while the fault stays reports nothing new and leaves all four records, 1 to 4,
    // waiting.
    const auto retried = writer.Retry();
    EXPECT_FALSE(retried.failure);
    EXPECT_EQ(retried.waiting, 4u);
    gFault = nullptr;
    // With the fault cleared, one retry writes the four in order and gives a single note with
    // their count.
    const auto back = writer.Retry();
    EXPECT_EQ(back.waiting, 0u);
    ASSERT_EQ(back.notes.size(), 1u);
    EXPECT_NE(back.notes[0].find("4 records that waited are written"), std::string::npos) << back.notes[0];

    const auto csv = CsvRecords(dir);
    const auto rows = DatabaseRows(dir);
    ASSERT_EQ(csv.size(), 5u);
    ASSERT_EQ(rows.size(), 5u);
    // Both stores end with records 0 to 4 in order under the same UUIDs, so a waiting record keeps
    // the UUID from its first attempt.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(csv[i].DurationMs, static_cast<int64_t>(i)) << "in the order made";
        EXPECT_EQ(rows[i].DurationMs, static_cast<int64_t>(i));
        EXPECT_EQ(rows[i].Uuid, csv[i].Uuid);
    }
}

// Only the database fails (a file that became unusable after opening): the
// CSV line is written once, the row waits and follows.
TEST(RecordsDatabase, ARecordInTheCsvFileButNotTheDatabaseIsNotWrittenTwice) {
    testing_support::TempDir dir;
    app::RecordsWriter writer;
    ASSERT_FALSE(writer.Write(dir.folder(), Numbered(0)).failure);
    // Closing the writer's store and putting a folder where its file was makes the database
    // unusable while the CSV file still accepts lines.
    writer.database.Close();
    fs::remove(dir.path() / "records.sqlite");
    fs::create_directory(dir.path() / "records.sqlite");  // cannot be opened as a file
    // Record 1 reaches the CSV file but not the database, so the failure names the records
    // database and the record waits.
    const auto failed = writer.Write(dir.folder(), Numbered(1));
    ASSERT_TRUE(failed.failure);
    EXPECT_NE(failed.failure->find("records database"), std::string::npos) << *failed.failure;
    EXPECT_EQ(failed.waiting, 1u);
    EXPECT_EQ(CsvRecords(dir).size(), 2u) << "the CSV line is there";
    // A retry while the database is still unusable leaves the CSV file at two lines, so the retry
    // does not append the waiting record's line again.
    writer.Retry();
    EXPECT_EQ(CsvRecords(dir).size(), 2u) << "and not written again";

    // With the folder gone, the store can start a fresh file, and the retry writes the waiting row
    // into it.
    fs::remove(dir.path() / "records.sqlite");
    EXPECT_EQ(writer.Retry().waiting, 0u);
    const auto rows = DatabaseRows(dir);
    // Record 0's row went with the removed file, so the fresh store holds record 1 alone.
    ASSERT_EQ(rows.size(), 1u) << "a fresh store: the waiting row";
    EXPECT_EQ(rows[0].Uuid, CsvRecords(dir)[1].Uuid);
}

// More records than may wait: the oldest go to the emergency file in the
// day file's form, in order; closing sends the rest there too. None is lost.
TEST(RecordsDatabase, RecordsBeyondTheBoundAndAtClosingGoToTheEmergencyFile) {
    testing_support::TempDir dir;
    app::RecordsWriter writer;
    writer.faultHook = Fault;
    // At most three records may wait. With five writes under the fault, records 0, 1 and 2 wait,
    // and records 3 and 4 each push the oldest waiting record out, giving the two notes checked
    // below.
    writer.maxWaiting = 3;
    // The emergency file's name is this prefix followed by the day file's name.
    writer.emergencyPrefix = dir.folder() + "unwritten-";
    gFault = "No space left on device";
    std::vector<std::string> notes;
    for (int i = 0; i < 5; ++i) {
        const auto said = writer.Write(dir.folder(), Numbered(i));
        notes.insert(notes.end(), said.notes.begin(), said.notes.end());
        // Moving the oldest record out keeps the count from rising above the bound.
        EXPECT_LE(said.waiting, 3u);
    }
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("1 chip records that could not be written went to \"" + dir.folder() +
                            "unwritten-records-2024-05-17.csv\""),
              std::string::npos)
        << notes[0];
    // Close, while the fault still holds, sends the three waiting records to the emergency file
    // too. gFault is cleared after it so the fault does not carry into other tests.
    const auto closed = writer.Close();
    gFault = nullptr;
    EXPECT_EQ(closed.waiting, 0u);
    ASSERT_EQ(closed.notes.size(), 1u);
    EXPECT_NE(closed.notes[0].find("3 chip records"), std::string::npos) << closed.notes[0];

    std::string error;
    const auto file = app::ReadRecordsFile(dir.folder() + "unwritten-records-2024-05-17.csv", error);
    ASSERT_TRUE(file) << error;
    // The emergency file reads back like a day file with all five records, in the order made and
    // each with its UUID.
    ASSERT_EQ(file->Records.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(file->Records[i].DurationMs, static_cast<int64_t>(i));
        EXPECT_FALSE(file->Records[i].Uuid.empty()) << "importable by its UUID";
    }
}

}  // namespace
