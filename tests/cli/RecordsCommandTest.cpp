// `rombexzoz-cli records`: a records file summarised, as text and JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RunCli.h"
#include "app/ChipRecords.h"
#include "support/TempDir.h"

namespace {

using cli_test::RunCli;

TEST(RecordsCommand, SummarisesAFile) {
    testing_support::TempDir dir;
    const std::string path = dir.folder() + "records-2024-05-17.csv";
    {
        std::ofstream out(path, std::ios::binary);
        out << app::kRecordHeader << "\r\n";
        app::ChipRecord r;
        r.Time = "2024-05-17T10:00:00+08:00";
        r.Message = "a, b";
        for (int i = 0; i < 4; ++i) {
            r.Channel = 1 + i % 2;
            r.Good = i != 3;
            r.Operation = i == 2 ? "unit" : "auto";
            out << app::RecordLine(r);
            if (i == 1) {  // a blank check and a verify in between: no chips made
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
    EXPECT_EQ(lines[9], R"({"event":"result","good":3,"failed":1,"yieldPercent":75,"path":")" + path +
                            R"(","records":6,"skippedRows":0,"files":1,"exitStatus":0})");
}

// A day whose columns changed: the file begun with the first header and
// the next one, both read for the day's figures.
TEST(RecordsCommand, ReadsEveryFileOfTheDayWhateverItsHeader) {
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
    EXPECT_NE(lines[0].find("records-2024-05-17.csv\",\"records\":1,"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("records-2024-05-17-2.csv\",\"records\":2,"), std::string::npos) << lines[1];
    EXPECT_EQ(lines.back().rfind(R"({"event":"result","good":2,"failed":1,)", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find(R"("records":3,"skippedRows":0,"files":2)"), std::string::npos) << lines.back();
}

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
