// The plant commands of rombexzoz-cli against the test server: what waits,
// plant sync, a query across stations by serial, plant init, and a
// connection string with a password refused before anything connects.
#include <gtest/gtest.h>

#include <filesystem>

#include "PlantServer.h"
#include "cli/RunCli.h"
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
    EXPECT_NE(run.out.find("plant schema at version 1"), std::string::npos) << run.out;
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
                             "GRANT INSERT ON rombexzoz.records TO rombexzoz_station;", "COMMIT;"})
        EXPECT_NE(sql.out.find(part), std::string::npos) << part;
}

}  // namespace
