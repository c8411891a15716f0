// The plant database on a real PostgreSQL server: connection strings with
// a password refused, the records filter as a parameterized query, the
// roles' rights, and two stations (and two forwarders of one station)
// forwarding at once.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "PlantServer.h"
#include "app/PlantForwarder.h"
#include "plant/PlantDatabase.h"
#include "store/RecordsOutbox.h"
#include "store/RecordsStore.h"
#include "support/TempDir.h"

namespace {

store::Row RowOf(const std::string& station, int i) {
    store::Row r;
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "%08x-0000-4000-8000-%012d",
                  static_cast<unsigned>(std::hash<std::string>{}(station)), i);
    r.Uuid = uuid;
    r.Time = "2024-05-17T14:03:59+08:00";
    r.Channel = 1 + i % 4;
    r.Chip = "HC32F030K8TA";
    r.Operation = "auto";
    r.Result = "OK";
    r.Station = station;
    r.Message = "'); DROP TABLE rombexzoz.records; --";
    return r;
}

TEST(PlantConninfo, APasswordIsRefusedInEveryForm) {
    struct Case {
        const char* conninfo;
        bool password;
    } cases[] = {
        {"host=db.plant dbname=rombexzoz user=station7 sslmode=verify-full", false},
        {"host=db.plant passfile=/etc/rombexzoz/pgpass", false},
        {"host=db.plant password=secret", true},
        {"host=db.plant password='se cret' user=x", true},
        {"postgresql://station7:secret@db.plant/rombexzoz", true},
        {"postgresql://db.plant/rombexzoz?password=secret", true},
        {"postgresql://station7@db.plant/rombexzoz?sslmode=verify-full", false},
    };
    for (const Case& c : cases) {
        const auto error = plant::CheckConninfo(c.conninfo);
        EXPECT_EQ(error.has_value(), c.password) << c.conninfo;
        if (error) {
            EXPECT_NE(error->find("password file"), std::string::npos) << *error;
            EXPECT_EQ(error->find("secret"), std::string::npos) << "never repeated: " << *error;
        }
    }
    const auto bad = plant::CheckConninfo("host=db.plant nonsense");
    ASSERT_TRUE(bad);
    EXPECT_NE(bad->find("not a libpq connection string"), std::string::npos) << *bad;
    plant::Database db;
    EXPECT_TRUE(db.Connect("host=/nonexistent password=secret")) << "Connect checks as well";
}

TEST(PlantDatabase, TheFilterAnswersAcrossStationsAndItsTextsStayParameters) {
    PLANT_DATABASE(db);
    std::vector<store::Row> rows;
    const char* times[] = {"2024-05-16T23:59:59+08:00", "2024-05-17T08:00:00+08:00", "2024-05-17T14:03:59+08:00",
                           "2024-05-18T00:00:00+08:00"};
    for (int i = 0; i < 8; ++i) {
        store::Row r = RowOf(i % 2 ? "LINE-2" : "LINE-1", i);
        r.Time = times[i % 4];
        r.Job = i < 4 ? "ABC" : "X' OR '1'='1";
        r.WorkOrder = std::to_string(4700 + i % 3);
        r.SerialText = "0x" + std::to_string(100 + i);
        r.Serial = 0x100 + i;
        rows.push_back(r);
    }
    rows[7].Serial.reset();
    plant::Database plant;
    ASSERT_EQ(plant.Connect(db.Conninfo()), std::nullopt);
    ASSERT_EQ(plant.Send(rows), std::nullopt);
    ASSERT_EQ(plant.Send(rows), std::nullopt) << "sent again: skipped by UUID";
    EXPECT_EQ(db.Number("SELECT count(*) FROM rombexzoz.records"), 8);

    const auto indexes = [&rows, &plant](const store::RecordsFilter& f) {
        std::vector<store::Row> got;
        EXPECT_EQ(plant.Query(f, got), std::nullopt);
        std::set<int> out;
        for (const store::Row& r : got)
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].Uuid == r.Uuid) out.insert(static_cast<int>(i));
        return out;
    };
    store::RecordsFilter f;
    EXPECT_EQ(indexes(f).size(), 8u);
    f.From = f.To = "2024-05-17";
    EXPECT_EQ(indexes(f), (std::set<int>{1, 2, 5, 6}));
    f.To = "2024-05-17T08:00";
    EXPECT_EQ(indexes(f), (std::set<int>{1, 5}));
    f = {};
    f.Station = "LINE-2";
    EXPECT_EQ(indexes(f), (std::set<int>{1, 3, 5, 7}));
    f.Job = "X' OR '1'='1";
    EXPECT_EQ(indexes(f), (std::set<int>{5, 7}));
    f = {};
    f.Serial = 0x103;
    EXPECT_EQ(indexes(f), (std::set<int>{3}));
    f = {};
    f.WorkOrder = "4701";
    f.Channel = 2;
    EXPECT_EQ(indexes(f), (std::set<int>{1}));

    std::vector<store::Row> back;
    f = {};
    f.Serial = 0x102;
    ASSERT_EQ(plant.Query(f, back), std::nullopt);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Message, rows[2].Message);
    EXPECT_EQ(back[0].Station, "LINE-1");
    EXPECT_EQ(back[0].Time, rows[2].Time);
}

TEST(PlantDatabase, TheStationRoleMayOnlyInsertAndTheReportRoleOnlyRead) {
    PLANT_DATABASE(db);
    plant::Database admin;
    ASSERT_EQ(admin.Connect(db.Conninfo()), std::nullopt);
    ASSERT_EQ(admin.Exec("DO $$ BEGIN"
                         " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'station_t') THEN"
                         "  CREATE ROLE station_t LOGIN IN ROLE rombexzoz_station; END IF;"
                         " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'report_t') THEN"
                         "  CREATE ROLE report_t LOGIN IN ROLE rombexzoz_report; END IF;"
                         " END $$"),
              std::nullopt);

    plant::Database station;
    ASSERT_EQ(station.Connect(db.As("station_t")), std::nullopt);
    const std::vector<store::Row> rows = {RowOf("S", 1), RowOf("S", 2)};
    ASSERT_EQ(station.Send(rows), std::nullopt);
    EXPECT_EQ(station.Send(rows), std::nullopt) << "ON CONFLICT DO NOTHING needs no more than INSERT";
    for (const char* sql : {"SELECT count(*) FROM rombexzoz.records", "DELETE FROM rombexzoz.records",
                            "UPDATE rombexzoz.records SET result = 'OK'", "TRUNCATE rombexzoz.records"}) {
        plant::Database again;
        ASSERT_EQ(again.Connect(db.As("station_t")), std::nullopt);
        const auto error = again.Exec(sql);
        ASSERT_TRUE(error) << sql;
        EXPECT_NE(error->find("permission denied"), std::string::npos) << *error;
    }
    std::vector<store::Row> got;
    EXPECT_TRUE(station.Query({}, got)) << "a station reads nothing";

    plant::Database report;
    ASSERT_EQ(report.Connect(db.As("report_t")), std::nullopt);
    ASSERT_EQ(report.Query({}, got), std::nullopt);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_TRUE(report.Send({RowOf("S", 3)})) << "a reader writes nothing";
    EXPECT_TRUE(report.Exec("DELETE FROM rombexzoz.records"));
    EXPECT_EQ(db.Number("SELECT count(*) FROM rombexzoz.records"), 2);
}

// Writes count records into the folder's store, forwarding as it goes.
void Station(const std::string& folder, const std::string& name, int count, const std::string& conninfo,
             int64_t& sent) {
    store::RecordsStore db;
    std::vector<std::string> notes;
    ASSERT_EQ(db.Open(folder, notes), std::nullopt);
    app::PlantForwarder forwarder;
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(db.Insert(RowOf(name, i)), std::nullopt);
        if (i % 25 == 24) sent += forwarder.Forward(conninfo, folder, app::PlantForwarder::Clock::now()).Sent;
    }
    const auto last = forwarder.Forward(conninfo, folder, app::PlantForwarder::Clock::time_point::max());
    EXPECT_EQ(last.Error, std::nullopt);
    sent += last.Sent;
}

TEST(PlantDatabase, TwoStationsAndASecondForwarderOfOneSendEveryRecordOnce) {
    PLANT_DATABASE(db);
    testing_support::TempDir a, b;
    int64_t sentA = 0, sentB = 0, sentSync = 0;
    std::atomic<bool> writing{true};
    // A `plant sync` of station A beside its window's forwarding.
    std::thread sync([&] {
        app::PlantForwarder forwarder;
        while (writing) {
            sentSync +=
                forwarder.Forward(db.Conninfo(), a.folder(), app::PlantForwarder::Clock::time_point::max()).Sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::thread stationA([&] { Station(a.folder(), "A", 600, db.Conninfo(), sentA); });
    std::thread stationB([&] { Station(b.folder(), "B", 600, db.Conninfo(), sentB); });
    stationA.join();
    stationB.join();
    writing = false;
    sync.join();
    EXPECT_EQ(db.Number("SELECT count(*) FROM rombexzoz.records WHERE station = 'A'"), 600);
    EXPECT_EQ(db.Number("SELECT count(*) FROM rombexzoz.records WHERE station = 'B'"), 600);
    EXPECT_EQ(sentA + sentSync, 600) << "no record of A was sent twice";
    EXPECT_EQ(sentB, 600);
    app::PlantForwarder check;
    EXPECT_EQ(check.Waiting(a.folder()), 0);
    EXPECT_EQ(check.Waiting(b.folder()), 0);
}

}  // namespace
