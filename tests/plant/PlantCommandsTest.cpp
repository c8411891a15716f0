// The plant commands of rombexzoz-cli against the test server: what waits,
// plant sync, a query across stations by serial, plant init, and a
// connection string with a password refused before anything connects.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "PlantServer.h"
#include "cli/RunCli.h"
#include "plant/PlantSchema.h"
#include "store/RecordsStore.h"
#include "support/TempDir.h"

namespace {

using cli_test::RunCli;

TEST(PlantCommands, StatusSyncAndAQueryBySerialFindTheChipAndItsStation) {
    PLANT_DATABASE(db);
    testing_support::TempDir dir;
    const std::string exe = (dir.path() / "rombexzoz-cli").string();
    std::filesystem::copy_file(cli_test::CliBeside(), exe);
    std::filesystem::create_directory(dir.path() / "Log");
    {
        store::RecordsStore station;
        std::vector<std::string> notes;
        ASSERT_EQ(station.Open(dir.folder() + "Log/", notes), std::nullopt);
        for (int i = 0; i < 3; ++i) {
            store::Row r;
            r.Uuid = "11111111-0000-4000-8000-00000000000" + std::to_string(i);
            r.Time = "2024-05-17T14:0" + std::to_string(i) + ":00+08:00";
            r.Channel = 1 + i;
            r.Operation = "auto";
            r.SerialText = "0x0000010" + std::to_string(i);
            r.Serial = 0x100 + i;
            r.Result = i == 1 ? "OK" : "NG";
            r.Station = "LINE-7";
            ASSERT_EQ(station.Insert(r), std::nullopt);
        }
    }
    auto run = RunCli({"records", "--plant-status", "--json"}, exe);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"("waiting":3,"plantConfigured":false)"), std::string::npos) << run.out;

    run = RunCli({"plant", "sync", "--plant", db.Conninfo(), "--json"}, exe);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"("sent":3,"waiting":0)"), std::string::npos) << run.out;

    run = RunCli({"records", "--plant", db.Conninfo(), "--serial", "0x101", "--json"}, exe);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.OutLines();
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_NE(lines[0].find(R"("channel":2,"station":"LINE-7")"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(R"("result":"OK","serial":"0x00000101")"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind(R"({"event":"result","good":1,"failed":0,"records":1)", 0), 0u) << lines[1];

    run = RunCli({"records", "--plant", db.Conninfo(), "--date", "2024-05-17", "--station", "LINE-7"}, exe);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("2024-05-17T14:02:00+08:00  channel 3  station LINE-7  auto NG  serial 0x00000102"),
              std::string::npos)
        << run.out;

    run = RunCli({"plant", "init", db.Conninfo()}, exe);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("plant schema at version " + std::to_string(plant::kPlantSchemaVersion)), std::string::npos)
        << run.out;
}

// A station's records, each with its series and serial, sent to the plant.
void SendRecords(const std::string& exe, const std::string& log, const std::string& conninfo,
                 const std::vector<std::tuple<std::string, int64_t, bool>>& records) {
    {
        store::RecordsStore station;
        std::vector<std::string> notes;
        ASSERT_EQ(station.Open(log, notes), std::nullopt);
        int i = 0;
        for (const auto& [series, serial, good] : records) {
            store::Row r;
            r.Uuid = "22222222-0000-4000-8000-00000000000" + std::to_string(i);
            r.Time = "2024-05-17T14:0" + std::to_string(i++) + ":00+08:00";
            r.Channel = i;
            r.Operation = "auto";
            r.SerialText = std::to_string(serial);
            r.Serial = serial;
            r.Result = good ? "OK" : "NG";
            r.Station = "LINE-" + std::to_string(i);
            r.Series = series;
            ASSERT_EQ(station.Insert(r), std::nullopt);
        }
    }
    const auto run = RunCli({"plant", "sync", "--plant", conninfo}, exe);
    ASSERT_EQ(run.status, 0) << run.err;
}

TEST(PlantCommands, RepeatedSerialsAreMarkedAndTheSeriesSelects) {
    PLANT_DATABASE(db);
    testing_support::TempDir dir;
    const std::string exe = (dir.path() / "rombexzoz-cli").string();
    std::filesystem::copy_file(cli_test::CliBeside(), exe);
    std::filesystem::create_directory(dir.path() / "Log");
    SendRecords(exe, dir.folder() + "Log/", db.Conninfo(),
                {{"LINE-A", 0x100, true}, {"LINE-A", 0x100, true}, {"LINE-A", 0x101, true}, {"LINE-B", 0x100, true}});

    auto run = RunCli({"records", "--plant", db.Conninfo(), "--series", "LINE-A", "--json"}, exe);
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = run.OutLines();
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_NE(lines[0].find(R"("serial":"256","series":"LINE-A")"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(R"("repeat":true)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(R"("repeat":true)"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(R"("repeat":false)"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find(R"("records":3,"repeats":2)"), std::string::npos) << lines[3];

    run = RunCli({"records", "--plant", db.Conninfo()}, exe);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("station LINE-1  auto OK  serial 256  series LINE-A  REPEATED SERIAL"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("series LINE-B\n"), std::string::npos) << "another series' number: " << run.out;

    // The station's own records select by series too.
    run = RunCli({"records", "--series", "LINE-B", "--list"}, exe);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("channel 4  station LINE-4  auto OK  serial 256  series LINE-B"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("LINE-A"), std::string::npos) << run.out;
}

TEST(PlantCommands, SeriesAreCreatedListedAndEndedWithTheirExitStatus) {
    PLANT_DATABASE(db);
    const std::string plant = db.Conninfo();
    struct Step {
        std::vector<std::string> args;
        int status;
        const char* says;  // in standard output, or standard error for a failure
    } steps[] = {
        {{"plant", "series", "create", "LINE-A", "--first", "0x1000", "--last", "0x1FFF", "--address", "0x08001FF0",
          "--big-endian", "--plant", plant},
         0,
         "plant series LINE-A created: first 0x00001000, last 0x00001FFF, step 1, address 0x08001FF0, big-endian"},
        {{"plant", "series", "create", "LINE-A", "--first", "1", "--address", "0", "--plant", plant},
         2,
         "exists already"},
        {{"plant", "series", "create", "S0", "--first", "1", "--step", "0", "--address", "0", "--plant", plant},
         2,
         "step of 0"},
        {{"plant", "series", "create", "S1", "--first", "1", "--step", "65536", "--address", "0", "--plant", plant},
         2,
         "above 65535"},
        {{"plant", "series", "create", "S2", "--first", "9", "--last", "8", "--address", "0", "--plant", plant},
         2,
         "below the first"},
        {{"plant", "series", "create", "S3", "--address", "0", "--plant", plant}, 2, "needs --first"},
        {{"plant", "series", "end", "NONE", "--plant", plant}, 2, "no plant series \"NONE\""},
        {{"plant", "series", "list", "--first", "1", "--plant", plant}, 2, "belongs to plant series create"},
        {{"plant", "series", "create", "S4", "--first", "1", "--address", "0", "--plant", "host=/nonexistent"},
         1,
         "cannot connect"},
        {{"plant", "series", "end", "LINE-A", "--plant", plant}, 0, "plant series LINE-A ended"},
        {{"plant", "series", "list", "--plant", plant},
         0,
         "LINE-A  first 0x00001000  last 0x00001FFF  step 1  address 0x08001FF0 big-endian  next 0x00001000  "
         "leased 0  remaining 0  ended"},
    };
    for (const Step& step : steps) {
        const auto run = RunCli(step.args);
        EXPECT_EQ(run.status, step.status) << step.args[2] << " " << step.args[3] << "\n" << run.err;
        EXPECT_NE((step.status ? run.err : run.out).find(step.says), std::string::npos) << run.out << run.err;
    }
    const auto json = RunCli({"plant", "series", "list", "--json", "--plant", plant});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find(R"({"event":"series","name":"LINE-A","address":134225904,"bigEndian":true,"step":1,)"
                            R"("first":4096,"last":8191,"next":4096,"leased":0,"remaining":0,"ended":true,)"),
              std::string::npos)
        << json.out;

    // Beside the station's own series.
    const auto serials = RunCli({"serials", "--plant", plant});
    ASSERT_EQ(serials.status, 0) << serials.err;
    EXPECT_NE(serials.out.find("LINE-A: next none, last 0x00001FFF, leased 0, 0 left, plant series, ended"),
              std::string::npos)
        << serials.out;
    EXPECT_EQ(RunCli({"serials", "--plant", plant, "--series", "NONE"}).status, 2);

    // For a DBA: the SQL, a name's quote doubled, nothing connected.
    const auto sql = RunCli({"plant", "series", "create", "O'Brien", "--first", "1", "--address", "16", "--print-sql"});
    ASSERT_EQ(sql.status, 0) << sql.err;
    EXPECT_EQ(sql.out,
              "INSERT INTO rombexzoz.series (name, address, big_endian, step, first, last, next)\n"
              "  VALUES ('O''Brien', 16, false, 1, 1, NULL, 1);\n");
    EXPECT_EQ(RunCli({"plant", "series", "end", "X", "--print-sql"}).out,
              "UPDATE rombexzoz.series SET ended = true WHERE name = 'X';\n");
    EXPECT_NE(RunCli({"plant", "series", "list", "--print-sql"}).out.find("FROM rombexzoz.series"), std::string::npos);
}

TEST(PlantCommands, APasswordOrAMissingDatabaseIsAUsageErrorAndInitPrintsItsSql) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"plant", "sync", "--plant", "host=db password=secret"}, "holds a password"},
        {{"plant", "init", "postgresql://u:secret@db/x"}, "holds a password"},
        {{"records", "--plant", "host=db password=secret"}, "holds a password"},
        {{"run", "blank", "--chip", "HC32F030K8TA", "--demo", "--plant", "password=secret"}, "holds a password"},
        {{"monitor", "--ports", "/nonexistent/*", "--plant", "password=secret"}, "holds a password"},
        {{"plant", "sync"}, "no plant database"},
        {{"plant", "frobnicate"}, "unknown plant command"},
        {{"records", "--plant-status", "--serial", "5"}, "takes no --serial"},
        {{"records", "--plant", "host=db", "--serial", "0xZZ"}, "--serial: '0xZZ' is not a valid number"},
        {{"records", "--plant", "host=db", "--channel", "5"}, "not a channel"},
        {{"records", "--plant", "host=db", "--from", "yesterday"}, "not a time"},
    };
    for (const Case& c : cases) {
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.status, 2) << c.args[0] << " " << c.args[1];
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("secret"), std::string::npos) << run.err;
    }
    const auto sql = RunCli({"plant", "init", "--print-sql"});
    ASSERT_EQ(sql.status, 0) << sql.err;
    for (const char* part : {"BEGIN;", "CREATE TABLE rombexzoz.records", "CREATE INDEX records_serial",
                             "GRANT INSERT ON rombexzoz.records TO rombexzoz_station;",
                             "CREATE FUNCTION rombexzoz.lease_serials(", "CREATE VIEW rombexzoz.serial_repeats",
                             "GRANT EXECUTE ON FUNCTION rombexzoz.lease_serials(text, integer, text)", "COMMIT;"})
        EXPECT_NE(sql.out.find(part), std::string::npos) << part;
}

}  // namespace
