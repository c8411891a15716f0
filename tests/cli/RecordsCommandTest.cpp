// `rombexzoz-cli records`: a records file summarised, as text and JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "RunCli.h"
#include "app/ChipRecords.h"
#include "app/ProductionStats.h"
#include "app/RecordsWriter.h"
#include "support/TempDir.h"

namespace {

using cli_test::RunCli;

// Writes a file by hand: the header, then four chips on channels 1 and 2 (i % 2), with only the
// fourth failing. Channel 1 gets chips 0 and 2, both good, for 100%. Channel 2 gets chip 1 good
// and chip 3 failed, for 50%. The total is 3 of 4, or 75%. The blank and verify rows are counted
// per operation, outside the yield, and all six rows fall in hour 10.
TEST(RecordsCommand, SummarisesAFile) {
    testing_support::TempDir dir;
    const std::string path = dir.folder() + "records-2024-05-17.csv";
    {
        std::ofstream out(path, std::ios::binary);
        out << app::kRecordHeader << "\r\n";
        app::ChipRecord r;
        r.Time = "2024-05-17T10:00:00+08:00";
        // A comma inside a field tests RecordLine's quoting. The summary must still read the row,
        // so skippedRows stays 0.
        r.Message = "a, b";
        for (int i = 0; i < 4; ++i) {
            r.Channel = 1 + i % 2;
            r.Good = i != 3;
            r.Operation = i == 2 ? "unit" : "auto";
            out << app::RecordLine(r);
            if (i == 1) {  // a blank check and a verify in between: no chips made
                // The copy keeps the time and channel of chip i = 1; only the operation and result
                // change.
                app::ChipRecord other = r;
                other.Operation = "blank";
                other.Good = false;
                out << app::RecordLine(other);
                other.Operation = "verify";
                other.Good = true;
                out << app::RecordLine(other);
            }
        }
    }
    const auto text = RunCli({"records", "--file", path});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("channel 1 good      2  failed      0  yield 100.0%"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("channel 2 good      1  failed      1  yield  50.0%"), std::string::npos);
    EXPECT_NE(text.out.find("total     good      3  failed      1  yield  75.0%"), std::string::npos);
    EXPECT_NE(text.out.find("blank     good      0  failed      1  (not in the yield)"), std::string::npos);
    EXPECT_NE(text.out.find("10:00  4 chips"), std::string::npos);

    // The JSON output has exactly ten lines. The file event reports records 6: four chips plus the
    // blank and verify rows. Channel 2 is third, and the hour and the operations follow the total.
    const auto json = RunCli({"records", "--file", path, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto lines = json.OutLines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].find(R"({"event":"file",)"), 0u);
    EXPECT_NE(lines[0].find(R"("records":6,)"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[2], R"({"event":"channel","good":1,"failed":1,"yieldPercent":50,"channel":2})");
    EXPECT_EQ(lines[5], R"({"event":"total","good":3,"failed":1,"yieldPercent":75})");
    EXPECT_EQ(lines[6], R"({"event":"hour","hour":10,"chips":4})");
    EXPECT_EQ(lines[7], R"({"event":"operation","operation":"blank","good":0,"failed":1})");
    EXPECT_EQ(lines[8], R"({"event":"operation","operation":"verify","good":1,"failed":0})");
    // The result repeats the totals and adds the path, the record count, the skipped rows, the
    // file count and the exit status.
    EXPECT_EQ(lines[9], R"({"event":"result","good":3,"failed":1,"yieldPercent":75,"path":")" + path +
                            R"(","records":6,"skippedRows":0,"files":1,"exitStatus":0})");
}

// A day whose columns changed: the file begun with the first header and
// the next one, both read for the day's figures.
TEST(RecordsCommand, ReadsEveryFileOfTheDayWhateverItsHeader) {
    // The executable is copied so the Log folder beside it is the one --date reads. The first file
    // uses the older header and holds one failed (NG) row. The "-2" file uses the current header
    // and holds two good rows, so the result is good 2, failed 1, records 3, over 2 files.
    testing_support::TempDir dir;
    const std::filesystem::path exe = dir.path() / "rombexzoz-cli";
    std::filesystem::copy_file(cli_test::CliBeside(), exe);
    std::filesystem::create_directory(dir.path() / "Log");
    std::ofstream(dir.path() / "Log" / "records-2024-05-17.csv", std::ios::binary)
        << app::kFirstRecordHeader << "\r\n"
        << "2024-05-17T08:00:00+08:00,2,/dev/ttyUSB1,u,c,auto,a.hex,0x1A2B,0x00FF,,NG,44,fault,900\r\n";
    {
        std::ofstream out(dir.path() / "Log" / "records-2024-05-17-2.csv", std::ios::binary);
        out << app::kRecordHeader << "\r\n";
        app::ChipRecord r;
        r.Time = "2024-05-17T09:00:00+08:00";
        r.Channel = 1;
        r.Operation = "auto";
        r.Good = true;
        r.Operator = "Alice";
        out << app::RecordLine(r) << app::RecordLine(r);
    }
    const auto run = RunCli({"records", "--date", "2024-05-17", "--json"}, exe.string());
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.OutLines();
    ASSERT_GE(lines.size(), 2u);
    // The plain file comes before the "-2" file in the output.
    EXPECT_NE(lines[0].find("records-2024-05-17.csv\",\"records\":1,"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("records-2024-05-17-2.csv\",\"records\":2,"), std::string::npos) << lines[1];
    EXPECT_EQ(lines.back().rfind(R"({"event":"result","good":2,"failed":1,)", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find(R"("records":3,"skippedRows":0,"files":2)"), std::string::npos) << lines.back();
}

// A program folder of its own (the command reads the Log folder beside the
// executable), with records written as the program writes them.
struct Station {
    // Members are initialised in declaration order. dir comes first, because exe and log are built
    // from its path.
    testing_support::TempDir dir;
    std::filesystem::path exe = dir.path() / "rombexzoz-cli";
    std::string log = dir.folder() + "Log/";
    app::RecordsWriter writer;

    // Copies the program and creates its Log folder before any Write or Run.
    Station() {
        std::filesystem::copy_file(cli_test::CliBeside(), exe);
        std::filesystem::create_directory(dir.path() / "Log");
    }
    // An ASSERT inside a void member ends only this call, not the test. That is enough to flag a
    // failed write.
    void Write(const app::ChipRecord& r) { ASSERT_FALSE(writer.Write(log, r).failure); }
    // Runs this station's copy, so every records command reads this station's Log folder and
    // store.
    cli_test::CliRun Run(std::vector<std::string> words) { return RunCli(std::move(words), exe.string()); }
};

// Builds a good auto record with a fixed chip, job and work order. Only the time, channel, serial
// and station vary.
app::ChipRecord Chip(const std::string& time, int channel, const std::string& serial, const std::string& station) {
    app::ChipRecord r;
    r.Time = time;
    r.Channel = channel;
    r.Operation = "auto";
    r.Good = true;
    r.Serial = serial;
    r.Station = station;
    r.Chip = "HC32F460";
    r.Job = "ABC";
    r.WorkOrder = "4711";
    return r;
}

// The three records span two days. Both "0x101" and the decimal "257" name serial 0x00000101,
// which is found with its station and nothing else. It comes from records.sqlite, so the result
// counts files 0.
TEST(RecordsCommand, ASerialIsFoundWithItsStationOnAnyDay) {
    Station s;
    s.Write(Chip("2024-05-16T09:00:00+08:00", 1, "0x00000100", "LINE-3"));
    s.Write(Chip("2024-05-17T09:00:00+08:00", 2, "0x00000101", "LINE-3"));
    s.Write(Chip("2024-05-17T09:00:01+08:00", 3, "0x00000102", "LINE-3"));
    for (const char* serial : {"0x101", "257"}) {
        const auto run = s.Run({"records", "--serial", serial});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("2024-05-17T09:00:00+08:00  channel 2  station LINE-3  auto OK  serial 0x00000101"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("0x00000102"), std::string::npos);
        EXPECT_NE(run.out.find("records.sqlite: 1 records"), std::string::npos) << run.out;
    }
    const auto json = s.Run({"records", "--serial", "0x101", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto lines = json.OutLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind(R"({"event":"database","path":")", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind(R"({"event":"record","time":"2024-05-17T09:00:00+08:00","channel":2,)"
                             R"("station":"LINE-3","operation":"auto","result":"OK","serial":"0x00000101",)",
                             0),
              0u)
        << lines[1];
    EXPECT_NE(lines.back().find(R"("records":1,"skippedRows":0,"files":0)"), std::string::npos) << lines.back();

    // --date with --channel 3 selects one record. The --to time is inclusive: the 09:00:00 record
    // counts and the 09:00:01 one does not, which gives good 2.
    const auto day = s.Run({"records", "--date", "2024-05-17", "--channel", "3", "--json"});
    ASSERT_EQ(day.status, 0) << day.err;
    EXPECT_NE(day.OutLines().back().find(R"("records":1,)"), std::string::npos) << day.out;
    const auto range = s.Run({"records", "--from", "2024-05-16", "--to", "2024-05-17T09:00:00", "--json"});
    EXPECT_NE(range.OutLines().back().find(R"("good":2,)"), std::string::npos) << range.out;
}

// A day written before the store existed (its file has no uuid column) is
// read from the file, imported once, and never counted twice.
TEST(RecordsCommand, DaysBeforeTheStoreAreReadAndImportedOnce) {
    // The file has the serial, station and work order columns but no uuid. Its two identical lines
    // count as two chips. With the written record for the same station, the count is 3 for LINE-1
    // and 2 for serial 0x101.
    Station s;
    std::ofstream(s.log + "records-2024-05-15.csv", std::ios::binary)
        << app::kTraceRecordHeader << "\r\n"
        << "2024-05-15T08:00:00+08:00,1,/dev/ttyUSB0,u,c,auto,a.hex,0x1A2B,0x00FF,0x00000101,OK,0,,900,"
           "LINE-1,Bob,4711,ABC\r\n"
        << "2024-05-15T08:00:00+08:00,1,/dev/ttyUSB0,u,c,auto,a.hex,0x1A2B,0x00FF,0x00000101,OK,0,,900,"
           "LINE-1,Bob,4711,ABC\r\n";  // the same line twice: two chips
    s.Write(Chip("2024-05-16T09:00:00+08:00", 2, "0x00000102", "LINE-1"));
    // Returns the number after "records": on the last output line, or -1 if there is none. at + 10
    // skips the ten characters of "records":, and stoi stops at the comma.
    const auto count = [&s](const std::vector<std::string>& words) {
        const auto run = s.Run(words);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string last = run.OutLines().empty() ? "" : run.OutLines().back();
        const auto at = last.find(R"("records":)");
        return at == std::string::npos ? -1 : std::stoi(last.substr(at + 10));
    };
    EXPECT_EQ(count({"records", "--station", "LINE-1", "--json"}), 3);
    EXPECT_EQ(count({"records", "--serial", "0x101", "--json"}), 2);

    // Import reads both files. The two file rows are imported, and the written record is already
    // in the store, so it counts as present.
    const auto imported = s.Run({"records", "import", "--json"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find(R"("files":2,"records":3,"imported":2,"present":1,)"), std::string::npos)
        << imported.out;
    const auto again = s.Run({"records", "import"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("3 records in 2 files: 0 imported"), std::string::npos) << again.out;
    // After the import, the count stays 3 rather than 5: the day's file is not counted again
    // beside its imported rows.
    EXPECT_EQ(count({"records", "--station", "LINE-1", "--json"}), 3) << "the imported rows are the file's";
    const auto listed = s.Run({"records", "--station", "LINE-1"});
    EXPECT_EQ(listed.out.find("records-2024-05-15.csv"), std::string::npos) << "the store holds it whole";
}

// The station name begins with '=' and must be written behind a leading quote. Reading the file
// back must still give the original name. export without --output is a usage error.
TEST(RecordsCommand, ExportWritesTheSelectionAsARecordsFile) {
    Station s;
    app::ChipRecord formula = Chip("2024-05-17T09:00:00+08:00", 1, "0x00000101", "=cmd|' /C calc'!A0");
    s.Write(formula);
    s.Write(Chip("2024-05-17T09:00:01+08:00", 2, "0x00000102", "LINE-2"));
    const std::string out = s.dir.folder() + "out.csv";
    const auto run = s.Run({"records", "export", "--output", out, "--station", formula.Station});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("1 records written to " + out), std::string::npos) << run.out;
    std::ifstream in(out, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind(std::string(app::kRecordHeader) + "\r\n", 0), 0u);
    EXPECT_NE(text.str().find(",'=cmd|"), std::string::npos) << "the formula guard: " << text.str();
    std::string error;
    const auto file = app::ReadRecordsFile(out, error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->Records.size(), 1u);
    EXPECT_EQ(file->Records[0].Station, formula.Station);
    EXPECT_EQ(s.Run({"records", "export"}).status, 2) << "needs --output";
}

// Each selection is refused with status 2: channel 5, a time of hour only, a word as a date,
// --date together with --from, a serial with a non-hex digit, --output without export, and the
// unknown subcommand delete.
TEST(RecordsCommand, BadSelectionsAreUsageErrors) {
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"records", "--channel", "5"},
                                               {"records", "--from", "2024-05-17T9"},
                                               {"records", "--to", "yesterday"},
                                               {"records", "--date", "2024-05-17", "--from", "2024-05-16"},
                                               {"records", "--serial", "0x1G"},
                                               {"records", "--output", "x.csv"},
                                               {"records", "delete"}}) {
        const auto run = RunCli(words);
        EXPECT_EQ(run.status, 2) << words[1] << " " << run.err;
    }
}

// Malformed dates, including a path-like one, are refused with "not a date". A missing file is
// refused with "cannot open". --date and --file together are also refused; all of these end with
// status 2.
TEST(RecordsCommand, BadDateMissingFileAndUsage) {
    for (const char* date : {"2024-5-17", "../../etc", "2024-05-17x"}) {
        const auto run = RunCli({"records", "--date", date});
        EXPECT_EQ(run.status, 2) << date;
        EXPECT_NE(run.err.find("not a date"), std::string::npos) << run.err;
    }
    const auto missing = RunCli({"records", "--file", "/nonexistent/records.csv"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
    EXPECT_EQ(RunCli({"records", "--date", "2024-05-17", "--file", "x"}).status, 2);
}

}  // namespace
