// Per-chip records: the CSV line of a good and a failed chip, the records
// the engine's operation ends and the units' final reports write, the file
// kept append-only across runs, and a write failure reported once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "FormWithPorts.h"
#include "app/ChipRecorder.h"
#include "app/ChipRecords.h"
#include "app/ProductionStats.h"
#include "kit/System.h"
#include "protocol/EngineBench.h"
#include "protocol/OperationState.h"
#include "protocol/ProductionReport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FormWithPorts;

// Reads the file in binary mode, so the \r\n that ends each record reaches the comparisons
// unchanged.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file's text with each line's UUID taken out: every record written
// gets a fresh one.
std::string WithoutUuids(const std::string& text) {
    // The pattern matches a version-4 UUID between two commas (a 4 opens the third group and 8, 9,
    // a or b opens the fourth). It is replaced by ",," so the line keeps its comma count and reads
    // like a record whose Uuid is empty. The regex is static, so it is built once.
    static const std::regex uuid(",[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12},");
    return std::regex_replace(text, uuid, ",,");
}

// Fills every column of a successful chip except Uuid and Series, which keep ChipRecord's
// defaults. Tests that need those two columns set them. The Time fixes the day's file name,
// records-2024-05-17.csv.
app::ChipRecord GoodChip() {
    app::ChipRecord r;
    r.Time = "2024-05-17T14:03:59+08:00";
    r.Channel = 1;
    r.Port = "/dev/ttyUSB0";
    r.Unit = "Rombex200ZOZ V2.14";
    r.Chip = "HC32F460";
    r.Operation = "auto";
    r.ImageFile = "app.hex";
    r.FlashCrc = 0x1A2B;
    r.FlashSum = 0x00FF;
    r.Serial = "1001";
    r.Good = true;
    r.ResultCode = 0;
    r.Message = "芯片1 ：操作成功！";
    r.DurationMs = 1234;
    r.Station = "LINE-3";
    r.Operator = "Alice";
    r.WorkOrder = "4711";
    r.Job = "ABC";
    return r;
}

TEST(ChipRecords, LinesOfAGoodAndAFailedChip) {
    app::ChipRecord good = GoodChip();
    good.Uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    good.Series = "LINE-A";
    // The failed chip starts as a copy of the good one and changes only what exercises the writer.
    // A leading space, commas and double quotes force a quoted field with inner quotes doubled.
    // Text starting with = or - gets a leading '. The result code 0x2C is written in decimal as
    // 44, Good becomes NG, and empty texts stay empty fields.
    app::ChipRecord failed = good;
    failed.Uuid = "";
    failed.Series = "";
    failed.Channel = 3;
    failed.Operation = "unit";
    failed.Serial = "";
    failed.Good = false;
    failed.ResultCode = 0x2C;
    failed.Message = "Failed : Error=0x2C, \"Flash\"";
    failed.ImageFile = " spaced name.hex";
    failed.DurationMs = 0;
    failed.Station = "=HYPERLINK(1)";  // the traceability columns are guarded as the other texts
    failed.Operator = "";
    failed.WorkOrder = "-17";
    failed.Job = "job, two";
    struct Row {
        const app::ChipRecord& record;
        const char* line;
    } rows[] = {
        {good,
         "2024-05-17T14:03:59+08:00,1,/dev/ttyUSB0,Rombex200ZOZ V2.14,HC32F460,auto,app.hex,0x1A2B,0x00FF,1001,OK,0,"
         "芯片1 ：操作成功！,1234,LINE-3,Alice,4711,ABC,0f8fad5b-d9cb-469f-a165-70867728950e,LINE-A\r\n"},
        {failed,
         "2024-05-17T14:03:59+08:00,3,/dev/ttyUSB0,Rombex200ZOZ V2.14,HC32F460,unit,\" spaced name.hex\",0x1A2B,"
         "0x00FF,,NG,44,\"Failed : Error=0x2C, \"\"Flash\"\"\",0,'=HYPERLINK(1),,'-17,\"job, two\",,\r\n"},
    };
    // Each line must match byte for byte. It must then survive ParseCsv and RecordFromFields and
    // render again to the same line, so the writer's quoting, guards and hex columns agree with
    // the reader's.
    for (const Row& row : rows) {
        const std::string line = app::RecordLine(row.record);
        EXPECT_EQ(line, row.line);
        const auto parsed = app::ParseCsv(line);
        ASSERT_EQ(parsed.size(), 1u);
        const auto back = app::RecordFromFields(parsed[0]);
        ASSERT_TRUE(back);
        EXPECT_EQ(app::RecordLine(*back), line) << "read back as written";
    }
    // The file name takes the date part of the time. An index of 1 gives the suffix -2, so index n
    // names the day's (n+1)th file.
    EXPECT_EQ(app::RecordsFileName("2024-05-17T14:03:59+08:00"), "records-2024-05-17.csv");
    EXPECT_EQ(app::RecordsFileName("2024-05-17T14:03:59+08:00", 1), "records-2024-05-17-2.csv");
}

TEST(ChipRecords, RowsOfTheFirstHeaderReadWithoutTraceability) {
    const std::string old =
        "2024-05-17T14:03:59+08:00,1,/dev/ttyUSB0,Rombex200ZOZ V2.14,HC32F460,auto,app.hex,0x1A2B,0x00FF,1001,OK,0,"
        "ok,1234\r\n";
    // The first layout's header must have kFirstRecordFieldCount columns. The old line below has
    // 14 fields, ending at the duration.
    ASSERT_EQ(app::ParseCsv(app::kFirstRecordHeader)[0].size(), app::kFirstRecordFieldCount);
    const auto record = app::RecordFromFields(app::ParseCsv(old)[0]);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ImageFile, "app.hex");
    EXPECT_EQ(record->DurationMs, 1234);
    // All four traceability texts must come back empty, so their concatenation is empty.
    EXPECT_EQ(record->Station + record->Operator + record->WorkOrder + record->Job, "");
    // A row of the uuid column, before the series column.
    app::ChipRecord identified = GoodChip();
    identified.Uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    identified.Series = "LINE-A";
    auto withUuid = app::ParseCsv(app::RecordLine(identified))[0];
    // Dropping the last field (series) of a 20-field line leaves the uuid layout's 19 fields. That
    // row reads back its uuid and leaves Series empty.
    withUuid.pop_back();
    ASSERT_EQ(withUuid.size(), app::kUuidRecordFieldCount);
    ASSERT_EQ(app::ParseCsv(app::kUuidRecordHeader)[0].size(), app::kUuidRecordFieldCount);
    const auto uuidRecord = app::RecordFromFields(withUuid);
    ASSERT_TRUE(uuidRecord);
    EXPECT_EQ(uuidRecord->Uuid, identified.Uuid);
    EXPECT_EQ(uuidRecord->Series, "");
    // A row of the traceability columns, before the uuid column.
    auto traced = app::ParseCsv(app::RecordLine(GoodChip()))[0];
    // Cutting to kTraceRecordFieldCount drops both uuid and series. The job, the last traceability
    // column, must still read back.
    traced.resize(app::kTraceRecordFieldCount);
    ASSERT_EQ(traced.size(), app::kTraceRecordFieldCount);
    const auto tracedRecord = app::RecordFromFields(traced);
    ASSERT_TRUE(tracedRecord);
    EXPECT_EQ(tracedRecord->Job, "ABC");
    EXPECT_EQ(tracedRecord->Uuid, "");
}

TEST(ChipRecords, RowsThatAreNoRecordAreRefused) {
    const auto fields = app::ParseCsv(app::RecordLine(GoodChip()))[0];
    // The current header row is not a record and must be refused.
    EXPECT_FALSE(app::RecordFromFields(app::ParseCsv(app::kRecordHeader)[0]));
    // Each pair replaces one field of a valid row: channel 5, 0 or a non-number, a flash CRC of
    // 0x10000 that needs more than 16 bits, a result word other than OK or NG, and an empty
    // duration.
    for (auto [index, value] : std::vector<std::pair<size_t, std::string>>{
             {1, "5"}, {1, "0"}, {1, "x"}, {7, "0x10000"}, {10, "MAYBE"}, {13, ""}}) {
        auto bad = fields;
        bad[index] = value;
        EXPECT_FALSE(app::RecordFromFields(bad)) << index << " = " << value;
    }
    auto shorter = fields;
    // Seventeen fields cut the row inside the traceability columns. That matches none of the
    // accepted lengths shown above, 14, 18, 19 and 20.
    shorter.resize(17);
    EXPECT_FALSE(app::RecordFromFields(shorter));
    // A quoted line break stays inside its field.
    EXPECT_EQ(app::ParseCsv("a,\"b\r\nc\"\r\n\r\nd\n"),
              (std::vector<std::vector<std::string>>{{"a", "b\r\nc"}, {"d"}}));
}

TEST(ChipRecords, AppendOnlyAcrossTwoRunsWithOneHeader) {
    testing_support::TempDir dir;
    const std::string file = dir.folder() + "records-2024-05-17.csv";
    // Each pass builds a fresh recorder, as a new program run would, on the same folder and day.
    // The second pass must append its line without writing a second header.
    for (int run = 0; run < 2; ++run) {
        app::ChipRecorder recorder;  // a new program run
        recorder.SetFolder(dir.folder());
        app::ChipRecord r = GoodChip();
        r.Channel = run + 1;
        int reported = 0;
        // The callback counts failure reports, and none may come. The file is read only after
        // Flush.
        recorder.Write(r, [&](const std::string&) { ++reported; });
        recorder.Flush();
        EXPECT_EQ(reported, 0);
    }
    // The expected lines come from records with an empty Uuid. They equal the file's lines once
    // WithoutUuids has taken each line's uuid out. Record two uses channel 2, as the second run
    // did.
    app::ChipRecord one = GoodChip(), two = GoodChip();
    two.Channel = 2;
    EXPECT_EQ(WithoutUuids(FileText(file)),
              std::string(app::kRecordHeader) + "\r\n" + app::RecordLine(one) + app::RecordLine(two));
}

// Several writers starting the same day's file at once (separate recorders,
// as separate programs have): one header, and every line whole.
TEST(ChipRecords, WritersStartingADayFileTogetherLeaveOneHeaderAndEveryLine) {
    // Six writers of 40 lines each, repeated over five trials, so a race that hits only sometimes
    // has several chances to show.
    constexpr int kWriters = 6, kLines = 40;
    for (int trial = 0; trial < 5; ++trial) {
        testing_support::TempDir dir;
        std::atomic<int> ready{0};
        std::atomic<int> failures{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                app::ChipRecorder recorder;
                recorder.SetFolder(dir.folder());
                app::ChipRecord r = GoodChip();
                // Channels 1 to 4 keep every record valid for RecordFromFields.
                r.Channel = 1 + w % 4;
                // The ready counter acts as a start barrier. No writer begins until all six exist,
                // so they all reach the new day's file together.
                ++ready;
                while (ready < kWriters) std::this_thread::yield();
                for (int i = 0; i < kLines; ++i) {
                    r.DurationMs = w * 1000 + i;
                    recorder.Write(r, [&](const std::string&) { ++failures; });
                }
                recorder.Flush();
            });
        for (auto& t : writers) t.join();
        EXPECT_EQ(failures, 0);
        const auto rows = app::ParseCsv(FileText(dir.path() / "records-2024-05-17.csv"));
        // One header plus 6 × 40 = 240 records gives 241 rows.
        ASSERT_EQ(rows.size(), 1u + kWriters * kLines);
        EXPECT_EQ(rows[0][0], "time") << "the header comes first";
        std::set<int64_t> durations;
        int headers = 0;
        for (const auto& row : rows) {
            // Any row whose first field is "time" counts as a header, and exactly one may appear.
            if (!row.empty() && row[0] == "time") {
                ++headers;
                continue;
            }
            const auto record = app::RecordFromFields(row);
            // Every other row must read as a record. A line mixed with bytes of another writer's
            // line would not.
            ASSERT_TRUE(record) << "a torn line";
            durations.insert(record->DurationMs);
        }
        EXPECT_EQ(headers, 1);
        // 240 distinct durations means no line was lost or written twice.
        EXPECT_EQ(durations.size(), static_cast<size_t>(kWriters * kLines));
        // rfind with position 0 is a prefix test. Any file whose name starts with records.sqlite
        // is allowed beside the day's file, and anything else counts as a leftover.
        size_t others = 0;  // beside the day's file and the records database
        for (const auto& entry : fs::directory_iterator(dir.path()))
            others += entry.path().filename() != "records-2024-05-17.csv" &&
                      entry.path().filename().string().rfind("records.sqlite", 0) != 0;
        EXPECT_EQ(others, 0u) << "no temporary file left";
    }
}

// A text field that a spreadsheet would take for a formula gets one leading
// '; the reader takes exactly one away, so every text comes back as it was.
// Numbers stay numbers.
TEST(ChipRecords, FormulaLikeTextIsGuardedAndReadBackAsItWas) {
    struct Case {
        std::string text, field;  // as given, and as the line holds it (before quoting)
    } cases[] = {
        {"=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"},
        {"+1", "'+1"},
        {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcmd", "'\tcmd"},
        {"\rcmd", "'\rcmd"},
        {"'quoted", "''quoted"},
        {"''", "'''"},
        {"a=b", "a=b"},
        {"HC32F460", "HC32F460"},
        {"", ""},
    };
    // GuardedText alone must give the guarded field. Then the same text goes through a whole
    // record and back.
    for (const Case& c : cases) {
        EXPECT_EQ(app::GuardedText(c.text), c.field) << c.text;
        app::ChipRecord r = GoodChip();
        // Every text column gets the same text, so each of them is checked against the same guard.
        r.Port = r.Unit = r.Chip = r.Operation = r.ImageFile = r.Message = c.text;
        r.Station = r.Operator = r.WorkOrder = r.Job = r.Series = c.text;
        // A negative result code begins with '-' like a formula would. It must still be written as
        // a plain -1 because it is a number, not text.
        r.ResultCode = -1;
        const auto fields = app::ParseCsv(app::RecordLine(r));
        // One row even for texts holding \t or \r, so a \r inside a field never ends the row.
        ASSERT_EQ(fields.size(), 1u) << c.text;
        // These are the text columns: port, unit, chip, operation, image, message, station,
        // operator, work order, job and series. Serial (9) and uuid (18) are left out because they
        // are not set here.
        for (size_t column : {2u, 3u, 4u, 5u, 6u, 12u, 14u, 15u, 16u, 17u, 19u})
            EXPECT_EQ(fields[0][column], c.field) << column;
        EXPECT_EQ(fields[0][11], "-1") << "a number is no text field";
        const auto back = app::RecordFromFields(fields[0]);
        ASSERT_TRUE(back) << c.text;
        for (const std::string* text :
             {&back->Port, &back->Unit, &back->Chip, &back->Operation, &back->ImageFile, &back->Message, &back->Station,
              &back->Operator, &back->WorkOrder, &back->Job, &back->Series})
            EXPECT_EQ(*text, c.text);
        EXPECT_EQ(back->ResultCode, -1);
    }
}

// A day's file begun before the columns changed keeps its header and its
// lines; the day goes on in the next numbered file with the current header,
// and the figures of the day count every file.
TEST(ChipRecords, AMidDayChangeOfColumnsGoesOnInTheNextFile) {
    testing_support::TempDir dir;
    const std::string oldLine =
        "2024-05-17T08:00:00+08:00,2,/dev/ttyUSB1,Rombex200ZOZ V2.14,HC32F460,auto,app.hex,0x1A2B,0x00FF,,NG,44,"
        "fault,900\r\n";
    // The day's first file holds the first, 14-column header and one failed chip on channel 2,
    // written before the columns changed.
    const std::string first = std::string(app::kFirstRecordHeader) + "\r\n" + oldLine;
    std::ofstream(dir.path() / "records-2024-05-17.csv", std::ios::binary) << first;
    // A part another program began with columns of its own: passed over too.
    const std::string other = "time,something,else\r\n";
    std::ofstream(dir.path() / "records-2024-05-17-2.csv", std::ios::binary) << other;

    app::ChipRecorder recorder;
    recorder.SetFolder(dir.folder());
    // An empty callback: no failure is expected, so nothing is there to report to.
    recorder.Write(GoodChip(), {});
    recorder.Write(GoodChip(), {});
    recorder.Flush();
    // The recorder must pass over both existing files, leave them as they were, and start -3 with
    // the current header.
    EXPECT_EQ(FileText(dir.path() / "records-2024-05-17.csv"), first) << "untouched";
    EXPECT_EQ(FileText(dir.path() / "records-2024-05-17-2.csv"), other);
    EXPECT_EQ(WithoutUuids(FileText(dir.path() / "records-2024-05-17-3.csv")),
              std::string(app::kRecordHeader) + "\r\n" + app::RecordLine(GoodChip()) + app::RecordLine(GoodChip()));

    // The day's files are listed in their numbered order, including the -2 file whose columns are
    // foreign.
    EXPECT_EQ(
        app::DayRecordsFiles(dir.folder(), "2024-05-17T23:00:00+08:00"),
        (std::vector<std::string>{dir.folder() + "records-2024-05-17.csv", dir.folder() + "records-2024-05-17-2.csv",
                                  dir.folder() + "records-2024-05-17-3.csv"}));
    // The figures take two good chips from -3 and the failed one from the old file. The foreign -2
    // file adds nothing.
    const app::ProductionFigures day = app::DayFigures(dir.folder(), "2024-05-17T23:00:00+08:00");
    EXPECT_EQ(day.Total.Good, 2u);
    EXPECT_EQ(day.Total.Failed, 1u) << "the old file's chip";
    // Channels is indexed from zero, so Channels[1] holds channel 2, the old line's channel.
    EXPECT_EQ(day.Channels[1].Failed, 1u);
}

TEST(ChipRecords, AWriteFailureIsReportedOncePerSpell) {
    testing_support::TempDir dir;
    app::ChipRecorder recorder;
    // The folder does not exist, so every write fails until it is created.
    recorder.SetFolder(dir.folder() + "Log/");  // not there yet
    std::vector<std::string> reports;
    const auto report = [&](const std::string& text) { reports.push_back(text); };
    int changed = 0;
    recorder.Changed = [&] { ++changed; };
    recorder.Write(GoodChip(), report);
    recorder.Write(GoodChip(), report);
    recorder.Flush();
    // Two failed writes in a row give a single report.
    ASSERT_EQ(reports.size(), 1u);
    // The report names the full path of the day's file in double quotes.
    EXPECT_NE(reports[0].find("Cannot write chip record \"" + dir.folder() + "Log/records-2024-05-17.csv\""),
              std::string::npos)
        << reports[0];
    // With the folder present, this write succeeds and ends the failing spell.
    fs::create_directory(dir.path() / "Log");
    recorder.Write(GoodChip(), report);  // the spell ends
    recorder.Flush();
    // Removing the folder again starts a new spell, which earns the second report.
    fs::remove_all(dir.path() / "Log");
    recorder.Write(GoodChip(), report);  // a new one
    recorder.Flush();
    EXPECT_EQ(reports.size(), 2u);
    // Four writes, two of which failed, still count four chips.
    EXPECT_EQ(recorder.Session().Total.Chips(), 4u) << "the statistics count every chip, written or not";
    // Changed fires once for each Write, whether or not it reached the file.
    EXPECT_EQ(changed, 4);
}

// The window on in-memory ports: channel 1 online with a chip and image.
struct RecordBench : FormWithPorts {
    // Sets channel 1 online with a unit and a loaded 16 KB image. FlashEnd is the last address, 16
    // × 1024 − 1 = 16383.
    RecordBench() {
        protocol::Channel& ch = Channel(1);
        ch.ChannelOnline = true;
        ch.PortName = "/dev/ttyUSB0";
        ch.UnitText = "Rombex200ZOZ V2.14";
        form->State.ChipName = "HC32F460";
        form->State.Image.ChipSelected = true;
        form->State.Image.ImageLoaded = true;
        form->State.Image.FlashSizeKB = 16;
        form->State.Image.FlashEnd = 16 * 1024 - 1;
        form->State.Image.FlashCrc = 0xBEEF;
        form->State.Image.FlashSum = 0x1234;
        // The image name holds a comma, so records made through the engine also exercise quoting.
        form->SetImageName("app, v2.hex");
        // Operations start at 5000 ms. A reply at 5750 ms therefore gives a duration of 750.
        clock.elapsedMs = 5000;
    }
    // Calls SettleRecords, then reads the day's file under Log/. If reading fails, it reports the
    // error and returns no records, so the callers' size assertions fail without touching a
    // missing file.
    std::vector<app::ChipRecord> Records() {
        SettleRecords();
        std::string error;
        const auto file = app::ReadRecordsFile(dir.folder() + "Log/records-2024-05-17.csv", error);
        EXPECT_TRUE(file) << error;
        return file ? file->Records : std::vector<app::ChipRecord>{};
    }
};

TEST(ChipRecords, EngineOperationsEndInOneRecordEach) {
    RecordBench b;
    b.form->Controls.Log.ProductEdit.setText("shown only");  // the records name the state's image
    // The erase starts at 5000 and its 0x06 reply comes at 5750, giving a good record of 750 ms.
    b.form->SpdBtnEraseClick();
    b.clock.elapsedMs = 5750;
    b.Port(1).Deliver(testing_support::ResultFrame(0x06));  // erased
    // This blank check is answered at once with 0x2C, so it fails with duration 0 because the
    // clock did not move.
    b.form->SpdBtnBlankChkClick();
    b.Port(1).Deliver(testing_support::ResultFrame(0x2C));  // Flash fault
    // The second blank check starts at 5750 and gets no answer. After the timer ticks at 20000 it
    // times out with 20000 − 5750 = 14250 ms.
    b.form->SpdBtnBlankChkClick();
    b.clock.elapsedMs = 20000;
    for (int i = 0; i < 1000; ++i) b.form->Timer1Timer();  // no answer
    // The download's reply, 0x2C, must add no record and no fourth entry.
    b.form->SpdBtnDownLoadClick();                         // a unit-level operation: no chip, no record
    b.Port(1).Deliver(testing_support::ResultFrame(0x2C));

    const auto records = b.Records();
    ASSERT_EQ(records.size(), 3u);
    const app::ChipRecord& erase = records[0];
    EXPECT_EQ(erase.Time, "2024-05-17T14:03:59+08:00");
    EXPECT_EQ(erase.Channel, 1);
    EXPECT_EQ(erase.Port, "/dev/ttyUSB0");
    EXPECT_EQ(erase.Unit, "Rombex200ZOZ V2.14");
    EXPECT_EQ(erase.Chip, "HC32F460");
    EXPECT_EQ(erase.Operation, "erase");
    EXPECT_EQ(erase.ImageFile, "app, v2.hex");
    EXPECT_EQ(erase.FlashCrc, 0xBEEF);
    EXPECT_EQ(erase.FlashSum, 0x1234);
    EXPECT_EQ(erase.Serial, "");
    EXPECT_TRUE(erase.Good);
    EXPECT_EQ(erase.ResultCode, 0);
    EXPECT_EQ(erase.DurationMs, 750);

    EXPECT_EQ(records[1].Operation, "blank");
    EXPECT_FALSE(records[1].Good);
    EXPECT_EQ(records[1].ResultCode, 0x2C);
    EXPECT_EQ(records[1].Message, "芯片1 ：Flash Memory错误！");
    EXPECT_EQ(records[1].DurationMs, 0);

    EXPECT_FALSE(records[2].Good);
    EXPECT_EQ(records[2].Message, "芯片 1 ：操作超时！");
    EXPECT_EQ(records[2].DurationMs, 14250);
    // Erasing and blank checks make no chips: counted apart from the yield.
    const app::ProductionFigures& session = b.form->ChipRecords.Session();
    EXPECT_EQ(session.Total.Chips(), 0u);
    EXPECT_EQ(session.OtherOperations.at("erase").Good, 1u);
    EXPECT_EQ(session.OtherOperations.at("blank").Failed, 2u);
}

TEST(ChipRecords, AReceiveErrorThatDropsAnOperationLeavesAFailedRecord) {
    RecordBench b;
    b.form->SpdBtnEraseClick();
    // The receive error ends the running erase with code 0xE0. The second error finds the channel
    // idle and writes nothing.
    b.form->PortCommReceiveError(protocol::ChannelNumber(1), 0x08);
    b.form->PortCommReceiveError(protocol::ChannelNumber(1), 0x08);  // idle now: no second record
    const auto records = b.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Operation, "erase");
    EXPECT_FALSE(records[0].Good);
    EXPECT_EQ(records[0].ResultCode, 0xE0);
    EXPECT_EQ(records[0].Message, "芯片1 ：串口通讯错误！");
}

// Every way a chip's operation can end leaves a record that says why in
// words: the unit's message for its code, a frame that came damaged, a
// time-out, a receive error, an abort, a unit that hung up.
TEST(ChipRecords, EveryEndingOfAFailedChipCarriesItsReasonInWords) {
    struct Ending {
        const char* name;
        std::function<void(RecordBench&)> end;
        int code;             // the record's result code
        std::string message;  // the record's message
    };
    const Ending endings[] = {
        {"error code", [](RecordBench& b) { b.Port(1).Deliver(testing_support::ResultFrame(0x2C)); }, 0x2C,
         "芯片1 ：Flash Memory错误！"},
        {"damaged frame",
         [](RecordBench& b) {
             testing_support::Bytes frame = testing_support::ResultFrame(0x06);
             // Flipping bit 0x10 of the frame's middle byte damages it. The engine ends the erase
             // with code 0x23.
             frame[frame.size() / 2] ^= 0x10;
             b.Port(1).Deliver(frame);
         },
         0x23, "芯片1 ：数据包校验错误！"},
        {"time-out",
         [](RecordBench& b) {
             // Only timer ticks are given here, with the clock left at the bench's 5000. The ticks
             // alone must end the erase with code 1.
             for (int i = 0; i < 1100; ++i) b.form->Timer1Timer();
         },
         1, "芯片 1 ：操作超时！"},
        {"receive error", [](RecordBench& b) { b.form->PortCommReceiveError(protocol::ChannelNumber(1), 0x08); }, 0xE0,
         "芯片1 ：串口通讯错误！"},
        {"abort", [](RecordBench& b) { b.form->AbortOperations("SIGTERM"); }, 0xE1, "aborted: SIGTERM"},
        {"hang-up", [](RecordBench& b) { b.Port(1).Hangup(); }, 0xE2, "unit disconnected"},
    };
    // Each ending runs on a fresh bench. The channel must be busy once the erase starts and free
    // again after the ending.
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        RecordBench b;
        b.form->SpdBtnEraseClick();
        ASSERT_TRUE(b.Channel(1).Op.ChannelBusy);
        e.end(b);
        EXPECT_FALSE(b.Channel(1).Op.ChannelBusy);
        const auto records = b.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_FALSE(records[0].Good);
        EXPECT_EQ(records[0].Operation, "erase");
        EXPECT_EQ(records[0].ResultCode, e.code);
        EXPECT_EQ(records[0].Message, e.message);
    }
}

// A unit's report packet (code 0x5A, header adding up to 0), framed.
testing_support::Bytes ReportFrame(uint8_t step, uint8_t result) {
    // Byte 7 is set so that bytes 0 to 7 add up to 0 modulo 256. For example, bytes 0x5A, 0x01,
    // 0x00 sum to 0x5B, which makes p[7] 0xA5. The trailing 0x12, 0x34 lie outside the sum.
    testing_support::Bytes p = {0x5A, step, result, 0, 0, 0, 0, 0, 0x12, 0x34};
    uint8_t sum = 0;
    for (size_t i = 0; i < 7; ++i) sum = static_cast<uint8_t>(sum + p[i]);
    p[7] = static_cast<uint8_t>(-sum);
    return testing_support::Framed(p);
}

TEST(ChipRecords, ReportsThatArriveInOneDeliveryAreAllCounted) {
    RecordBench b;
    // StateEnded marks the channel as running no operation, so the packets are taken as the unit's
    // own reports.
    b.Channel(1).Op.ChannelState = protocol::StateEnded;
    // One delivery carries a good final report, a failed one, and a frame cut after three bytes.
    testing_support::Bytes two = ReportFrame(protocol::kReportFinal, protocol::kReportSuccess);
    const testing_support::Bytes failed = ReportFrame(protocol::kReportFinal, 0x2C);
    two.insert(two.end(), failed.begin(), failed.end());
    const testing_support::Bytes partial = {0xC0, 0x5A, 0x10};
    two.insert(two.end(), partial.begin(), partial.end());  // an unfinished frame is dropped
    b.Port(1).Deliver(two);
    // Two delimiters look like a whole frame but decode to none: handled
    // once, without taking them again and again.
    testing_support::Bytes doubled = ReportFrame(protocol::kReportStart, 0);
    doubled.push_back(0xC0);
    doubled.push_back(0xC0);
    b.Port(1).Deliver(doubled);
    b.Port(1).Deliver({0xC0, 0xC0});
    // One good and one failed chip, two records (a start report makes none), and RxCount back at
    // 0.
    EXPECT_EQ(b.form->Production.TotalGood, 1u);
    EXPECT_EQ(b.form->Production.TotalFail, 1u);
    EXPECT_EQ(b.Records().size(), 2u);
    EXPECT_EQ(b.Channel(1).Link.RxCount, 0);

    // During an operation only the reply is taken: what follows it in the
    // same delivery is never mistaken for the reply to the next command.
    b.form->SpdBtnBlankChkClick();
    testing_support::Bytes replyAndMore = testing_support::ResultFrame(0x06);
    const testing_support::Bytes stray = testing_support::ResultFrame(0x2C);
    replyAndMore.insert(replyAndMore.end(), stray.begin(), stray.end());
    b.Port(1).Deliver(replyAndMore);
    EXPECT_EQ(b.Channel(1).Op.ResultCode, 0);
    EXPECT_FALSE(b.Channel(1).Op.ChannelBusy);
    EXPECT_EQ(b.Records().size(), 3u);
    EXPECT_EQ(b.form->Production.TotalFail, 1u);
}

TEST(ChipRecords, UnitFinalReportsAreRecordedAndFailuresReportedOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows cannot remove the Log folder while the run's log file is open in it";
#endif
    RecordBench b;
    // Through the form's own hook.
    protocol::EngineContext engine = b.form->Engine();
    // Builds an 8-byte report whose byte 0 makes all eight bytes sum to 0 modulo 256: with step s
    // and result 6, byte 0 is 256 − (s + 6). It loads the report into channel 2's buffer with its
    // length, marks the channel ended, and calls ReportReply without framing.
    const auto viaForm = [&](uint8_t step, uint8_t result) {
        std::vector<uint8_t> packet{0, step, result, 0, 0, 0, 0, 0};
        uint8_t sum = 0;
        for (uint8_t v : packet) sum = static_cast<uint8_t>(sum + v);
        packet[0] = static_cast<uint8_t>(-sum);
        protocol::Channel& ch = b.Channel(2);
        ch.PortName = "/dev/ttyUSB1";
        std::copy(packet.begin(), packet.end(), ch.Link.PacketBuffer.get());
        ch.Link.ReplyLength = static_cast<uint16_t>(packet.size());
        ch.Op.ChannelState = protocol::StateEnded;
        engine.ReportReply(ch, 0);
    };
    // A start report makes no record. The final success at 8000 makes the good one.
    viaForm(protocol::kReportStart, 6);
    b.clock.elapsedMs = 8000;
    viaForm(protocol::kReportFinal, protocol::kReportSuccess);
    b.SettleRecords();
    // The Log folder, along with the good record already in it, is removed, so the next two
    // failures cannot be written.
    fs::remove_all(b.dir.path() / "Log");
    viaForm(protocol::kReportFinal, 0x2C);
    viaForm(protocol::kReportFinal, 0x2C);
    b.SettleRecords();
    // Two failed writes show one error and log one line.
    EXPECT_EQ(b.ui.texts("error").size(), 1u);
    size_t logged = 0;
    for (const std::string& line : b.Log()) logged += line.find("Cannot write chip record") != std::string::npos;
    EXPECT_EQ(logged, 1u);

    // With the folder back, the two held records are written before the new one. The file holds
    // three failures and no longer holds the good record.
    fs::create_directory(b.dir.path() / "Log");
    viaForm(protocol::kReportFinal, 0x2C);
    const auto records = b.Records();
    ASSERT_EQ(records.size(), 3u) << "the two that waited, then the new one";
    EXPECT_EQ(records[0].Operation, "unit");
    EXPECT_EQ(records[0].Channel, 2);
    EXPECT_EQ(records[0].Port, "/dev/ttyUSB1");
    EXPECT_EQ(records[0].Message, "Failed : Error=0x2C!");
    EXPECT_EQ(records[0].ResultCode, 0x2C);

    const app::ProductionFigures& session = b.form->ChipRecords.Session();
    // Channel 2's figures count all four chips, including those whose records waited.
    EXPECT_EQ(session.Channels[1].Good, 1u);
    EXPECT_EQ(session.Channels[1].Failed, 3u);
    EXPECT_EQ(session.Total.Chips(), 4u);
}

TEST(ChipRecords, RecordsCarryTheStationOperatorWorkOrderAndJob) {
    RecordBench b;
    // Before any setting, the station is the host name.
    EXPECT_EQ(b.form->Trace.Station, kit::HostName()) << "without the setting, the host name";
    // The fields are assigned in order: station, operator, work order.
    b.form->Trace = {"LINE-3", "Alice", "4711"};
    b.form->SpdBtnEraseClick();
    // The erase ends well, and its record has an empty Job because nothing was loaded from a job.
    b.Port(1).Deliver(testing_support::ResultFrame(0x06));
    // A chip the unit made by itself: the job it holds from its download.
    app::UnitJob held{"HC32F030", "old.hex", 1, 2, 3, "OLD-JOB"};
    // The held job is keyed by the port and the unit's text. The final report on that port then
    // takes its job and image from it rather than from the form's "app, v2.hex".
    b.form->UnitJobs.Set("/dev/ttyUSB0", "Rombex200ZOZ V2.14", held);
    b.Channel(1).Op.ChannelState = protocol::StateEnded;
    b.Port(1).Deliver(ReportFrame(protocol::kReportFinal, protocol::kReportSuccess));

    const auto records = b.Records();
    ASSERT_EQ(records.size(), 2u);
    for (const app::ChipRecord& r : records) {
        EXPECT_EQ(r.Station, "LINE-3");
        EXPECT_EQ(r.Operator, "Alice");
        EXPECT_EQ(r.WorkOrder, "4711");
    }
    EXPECT_EQ(records[0].Job, "") << "nothing loaded through a file or a code";
    EXPECT_EQ(records[1].Job, "OLD-JOB");
    EXPECT_EQ(records[1].ImageFile, "old.hex");
}

}  // namespace
