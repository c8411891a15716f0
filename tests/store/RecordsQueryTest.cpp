// Queries of the records database: each filter in SQL gives exactly the
// rows the same filter selects in memory (the test the day files' rows
// take), time bounds as prefixes; every store file of the folder that is
// ours is read, a foreign one skipped; an import writes each UUID once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "store/RecordsQuery.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Builds row i with a UUID ending in i. The operation is "auto" when there is a serial and "unit"
// when there is none. Job is ABC for odd i and XYZ for even i, and WorkOrder is 4711 for i below
// 3.
store::Row RowAt(int i, const std::string& time, const std::string& station, int channel,
                 std::optional<int64_t> serial) {
    store::Row r;
    r.Uuid = "00000000-0000-4000-8000-" + std::string(12 - std::to_string(i).size(), '0') + std::to_string(i);
    r.Time = time;
    r.Channel = channel;
    r.Port = "/dev/ttyUSB0";
    r.Operation = serial ? "auto" : "unit";
    r.Serial = serial;
    r.SerialText = serial ? std::to_string(*serial) : "";
    r.Result = "OK";
    r.Station = station;
    r.Job = i % 2 ? "ABC" : "XYZ";
    r.WorkOrder = i < 3 ? "4711" : "4712";
    return r;
}

// Row 0 ends one second before 2024-05-17 and row 1 starts it, so day bounds are checked at
// midnight; serial 0x101 is on rows 1 and 4.
std::vector<store::Row> Rows() {
    return {RowAt(0, "2024-05-16T23:59:59+08:00", "LINE-1", 1, 0x100),
            RowAt(1, "2024-05-17T00:00:00+08:00", "LINE-1", 2, 0x101),
            RowAt(2, "2024-05-17T10:30:00+08:00", "LINE-2", 3, std::nullopt),
            RowAt(3, "2024-05-17T10:31:05+08:00", "LINE-2", 4, 0x102),
            RowAt(4, "2024-05-18T08:00:00+08:00", "LINE-1", 1, 0x101)};
}

void Write(const std::string& folder, const std::vector<store::Row>& rows) {
    store::RecordsStore db;
    std::vector<std::string> notes;
    ASSERT_EQ(db.Open(folder, notes), std::nullopt);
    for (const store::Row& r : rows) ASSERT_EQ(db.Insert(r), std::nullopt);
}

// Keeps only the last character of each UUID, so rows 0 to 4 read "01234"; this works only while i
// stays below 10.
std::string Uuids(const std::vector<store::Row>& rows) {
    std::string text;
    for (const store::Row& r : rows) text += r.Uuid.substr(r.Uuid.size() - 1);
    return text;
}

TEST(RecordsQuery, EachFilterSelectsInSqlWhatItSelectsInMemory) {
    testing_support::TempDir dir;
    Write(dir.folder(), Rows());
    // Builds a From/To filter; a null pointer leaves that bound unset.
    const auto day = [](const char* from, const char* to) {
        store::RecordsFilter f;
        if (from) f.From = from;
        if (to) f.To = to;
        return f;
    };
    store::RecordsFilter station, serial, channel, job, both;
    station.Station = "LINE-2";
    serial.Serial = 0x101;
    channel.Channel = 1;
    job.Job = "ABC";
    both.WorkOrder = "4711";
    both.Station = "LINE-1";
    // Bounds match as prefixes: To "2024-05-17" still takes 10:31:05, and From/To "T10:30" takes
    // row 2 but not row 3 at 10:31:05. Both bounds include their ends: To "T00:00:00" keeps row 1.
    // The two-field filter is an AND: work order 4711 gives rows 0 to 2 and LINE-1 gives rows 0, 1
    // and 4, which leaves "01".
    const struct {
        store::RecordsFilter filter;
        const char* uuids;
    } cases[] = {
        {{}, "01234"},
        {day("2024-05-17", "2024-05-17"), "123"},
        {day("2024-05-17T10:30", "2024-05-17T10:30"), "2"},
        {day("2024-05-17T10:31:05", nullptr), "34"},
        {day(nullptr, "2024-05-17T00:00:00"), "01"},
        {day("2024-05-19", nullptr), ""},
        {station, "23"},
        {serial, "14"},
        {channel, "04"},
        {job, "13"},
        {both, "01"},
    };
    // Each case is run through QueryRecords in SQL and through Matches in memory, and both must
    // give the same UUIDs.
    for (const auto& c : cases) {
        store::QueryAnswer answer;
        ASSERT_EQ(store::QueryRecords(dir.folder(), c.filter, answer), std::nullopt);
        EXPECT_EQ(Uuids(answer.rows), c.uuids);
        std::vector<store::Row> inMemory;
        for (const store::Row& r : Rows())
            if (store::Matches(r, c.filter)) inMemory.push_back(r);
        EXPECT_EQ(Uuids(inMemory), c.uuids) << "the day files' rows are selected alike";
    }
}

TEST(RecordsQuery, EveryStoreFileThatIsOursIsReadAndNoneIsMade) {
    testing_support::TempDir dir;
    store::QueryAnswer none;
    ASSERT_EQ(store::QueryRecords(dir.folder(), {}, none), std::nullopt);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_FALSE(fs::exists(dir.path() / "records.sqlite")) << "a query creates nothing";

    // The foreign records.sqlite makes Write put its store in records-2.sqlite. Rows written as 3
    // then 1 come back "13", sorted by time, and files lists only the file that was read.
    std::ofstream(dir.path() / "records.sqlite", std::ios::binary) << "not a database, but someone's file";
    Write(dir.folder(), {Rows()[3], Rows()[1]});  // goes to records-2.sqlite
    store::QueryAnswer answer;
    ASSERT_EQ(store::QueryRecords(dir.folder(), {}, answer), std::nullopt);
    EXPECT_EQ(Uuids(answer.rows), "13") << "in time order";
    ASSERT_EQ(answer.files.size(), 1u);
    EXPECT_EQ(fs::path(answer.files[0]).filename(), "records-2.sqlite");
}

TEST(RecordsQuery, AnImportWritesEachRecordOnce) {
    testing_support::TempDir dir;
    Write(dir.folder(), {Rows()[0]});
    const auto rows = Rows();
    store::ImportAnswer first;
    // The folder already holds row 0, so of five rows four are written and one counts as present.
    // The second import writes none and finds all five present.
    ASSERT_EQ(store::ImportRows(dir.folder(), rows, first), std::nullopt);
    EXPECT_EQ(first.imported, 4u);
    EXPECT_EQ(first.present, 1u);
    store::ImportAnswer again;
    ASSERT_EQ(store::ImportRows(dir.folder(), rows, again), std::nullopt);
    EXPECT_EQ(again.imported, 0u);
    EXPECT_EQ(again.present, 5u);
    store::QueryAnswer answer;
    ASSERT_EQ(store::QueryRecords(dir.folder(), {}, answer), std::nullopt);
    EXPECT_EQ(Uuids(answer.rows), "01234");
}

}  // namespace
