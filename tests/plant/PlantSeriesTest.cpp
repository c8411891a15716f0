// The plant series on a real PostgreSQL server: leases taken at once by two
// stations never overlap and never pass the last number, an ended or used
// up series leases nothing, the station role leases but changes no series,
// a good chip repeating a series' number is stored and flagged, and a
// station facing a plant of an older schema keeps its records.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "PlantServer.h"
#include "app/PlantForwarder.h"
#include "app/SerialSources.h"
#include "plant/PlantDatabase.h"
#include "plant/PlantSchema.h"
#include "store/RecordsStore.h"
#include "support/TempDir.h"

namespace {

// Every series here gets the same address and big-endian order, which the list and lease checks
// compare against later.
plant::SeriesDefinition Series(const std::string& name, uint32_t first, std::optional<uint32_t> last, uint32_t step) {
    plant::SeriesDefinition d;
    d.Name = name;
    d.Address = 0x08001FF0;
    d.BigEndian = true;
    d.First = first;
    d.Last = last;
    d.Step = step;
    return d;
}

// Makes one login role in the station role and one in the report role, skipping any that already
// exists, so a second run on the same server does not fail.
void CreateStationRole(const plant_test::TestDatabase& db) {
    plant::Database admin;
    ASSERT_EQ(admin.Connect(db.Conninfo()), std::nullopt);
    ASSERT_EQ(admin.Exec("DO $$ BEGIN"
                         " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'station_t') THEN"
                         "  CREATE ROLE station_t LOGIN IN ROLE rombexzoz_station; END IF;"
                         " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'report_t') THEN"
                         "  CREATE ROLE report_t LOGIN IN ROLE rombexzoz_report; END IF;"
                         " END $$"),
              std::nullopt);
}

TEST(PlantSeries, TwoStationsLeasingAtOnceGetDisjointBlocksUpToTheLastNumber) {
    PLANT_DATABASE(db);
    CreateStationRole(db);
    plant::Database admin;
    ASSERT_EQ(admin.Connect(db.Conninfo()), std::nullopt);
    // 0x1000, 0x1003, ... 0x1000 + 3 * 999: 1000 numbers, which blocks of 7 do not divide.
    constexpr uint32_t kFirst = 0x1000, kStep = 3, kCount = 1000;
    // The last number is 0x1000 + 3 * 999 = 0x1BB5, so the series ends exactly on its thousandth
    // number.
    ASSERT_EQ(admin.CreateSeries(Series("LINE-A", kFirst, kFirst + kStep * (kCount - 1), kStep)), std::nullopt);

    std::mutex lock;
    std::map<uint32_t, std::string> owner;  // each number leased, and by whom
    std::vector<std::string> failures;
    // Counts connection attempts, failed ones included, so neither thread waits forever for a
    // partner that could not connect.
    std::atomic<int> connected{0};
    const auto station = [&](const std::string& name) {
        plant::Database db1;
        const auto error = db1.Connect(db.As("station_t"));
        ++connected;
        if (error) {
            std::lock_guard<std::mutex> guard(lock);
            failures.push_back(*error);
            return;
        }
        while (connected < 2) std::this_thread::yield();  // both lease at once
        for (;;) {
            // 1000 numbers in blocks of 7 make 142 full blocks and one of 6, however the two
            // threads' blocks interleave.
            const plant::LeaseAnswer answer = db1.LeaseBlock("LINE-A", 7, name);
            std::lock_guard<std::mutex> guard(lock);
            if (!answer.Leased) {
                // Only a used up series ends a station quietly; a failed call, or any other
                // reason, is recorded as a failure.
                if (answer.Failed || answer.Why.find("used up") == std::string::npos) failures.push_back(answer.Why);
                return;
            }
            // Last is inclusive, so a one-number block has First equal to Last and is still walked
            // once.
            for (uint64_t n = answer.Leased->First; n <= answer.Leased->Last; n += kStep)
                if (!owner.emplace(static_cast<uint32_t>(n), name).second)
                    failures.push_back("leased twice: " + std::to_string(n));
        }
    };
    std::thread a(station, "A"), b(station, "B");
    a.join();
    b.join();
    EXPECT_TRUE(failures.empty()) << failures.front();
    // With no overlaps, exactly kCount distinct numbers means the whole series was handed out.
    ASSERT_EQ(owner.size(), kCount) << "every number of the series, once";
    EXPECT_EQ(owner.begin()->first, kFirst);
    EXPECT_EQ(owner.rbegin()->first, kFirst + kStep * (kCount - 1)) << "never past the last";
    for (const auto& [number, name] : owner) EXPECT_EQ((number - kFirst) % kStep, 0u) << number;
    // Both stations must hold leases, so disjointness is checked between two stations and not only
    // within one.
    EXPECT_EQ(db.Number("SELECT count(DISTINCT station) FROM rombexzoz.series_leases"), 2) << "both leased";
    // Each lease row covers (last - first) / 3 + 1 numbers; for example 0x1000..0x1012 gives 18 /
    // 3 + 1 = 7. The sum over all rows must again be 1000.
    EXPECT_EQ(db.Number("SELECT sum((last - first) / 3 + 1) FROM rombexzoz.series_leases"), kCount);

    std::vector<plant::SeriesState> list;
    ASSERT_EQ(admin.ListSeries(list), std::nullopt);
    ASSERT_EQ(list.size(), 1u);
    // The list's counts agree with the leases: all 1000 leased and none left.
    EXPECT_EQ(list[0].Leased, kCount);
    EXPECT_EQ(list[0].Remaining, 0u);
}

TEST(PlantSeries, AnEndedUnknownOrUsedUpSeriesLeasesNothingAndTheListSaysWhere) {
    PLANT_DATABASE(db);
    plant::Database plant;
    ASSERT_EQ(plant.Connect(db.Conninfo()), std::nullopt);
    ASSERT_EQ(plant.CreateSeries(Series("SHORT", 10, 14, 2)), std::nullopt);  // 10, 12, 14
    // It starts 0x10 below 2^32 with a step of 0x10, so a 32-bit field holds only its first
    // number.
    ASSERT_EQ(plant.CreateSeries(Series("OPEN", 0xFFFFFFF0, std::nullopt, 0x10)), std::nullopt);
    ASSERT_EQ(plant.CreateSeries(Series("GONE", 1, std::nullopt, 1)), std::nullopt);
    // A second definition under an existing name is refused, and SHORT keeps its first definition,
    // as the list checks at the end.
    const auto again = plant.CreateSeries(Series("SHORT", 1, std::nullopt, 1));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->Refused) << again->Text;
    // The name BAD is tried three times here; none of the tries enters the list, which holds only
    // three series.
    for (uint32_t step : {0u, 0x10000u}) {
        const auto bad = plant.CreateSeries(Series("BAD", 1, std::nullopt, step));
        ASSERT_TRUE(bad);
        EXPECT_TRUE(bad->Refused) << bad->Text;
    }
    // Some answer comes back, and BAD is still absent from the list below.
    ASSERT_TRUE(plant.CreateSeries(Series("BAD", 5, 4, 1))) << "a last number before the first";

    // A block of 2 at step 2 from 10 covers 10 and 12.
    auto lease = plant.LeaseBlock("SHORT", 2, "S");
    ASSERT_TRUE(lease.Leased);
    EXPECT_EQ(lease.Leased->First, 10u);
    EXPECT_EQ(lease.Leased->Last, 12u);
    // Asking for 100 numbers when only 14 is left yields a one-number block rather than a refusal.
    lease = plant.LeaseBlock("SHORT", 100, "S");
    ASSERT_TRUE(lease.Leased);
    EXPECT_EQ(lease.Leased->First, 14u);
    EXPECT_EQ(lease.Leased->Last, 14u) << "a short block at the end";
    // Used up is an answer, not a failure, so Failed stays false.
    lease = plant.LeaseBlock("SHORT", 100, "S");
    EXPECT_FALSE(lease.Leased);
    EXPECT_FALSE(lease.Failed);
    EXPECT_NE(lease.Why.find("used up"), std::string::npos) << lease.Why;

    lease = plant.LeaseBlock("OPEN", 100, "S");
    ASSERT_TRUE(lease.Leased) << lease.Why;
    EXPECT_EQ(lease.Leased->First, 0xFFFFFFF0u);
    EXPECT_EQ(lease.Leased->Last, 0xFFFFFFF0u) << "the field's last number is the end of a series without one";
    // After its one number the open-ended series is used up.
    EXPECT_FALSE(plant.LeaseBlock("OPEN", 1, "S").Leased);

    // An ended series answers a reason naming it as ended, again without Failed.
    ASSERT_EQ(plant.EndSeries("GONE"), std::nullopt);
    lease = plant.LeaseBlock("GONE", 5, "S");
    EXPECT_FALSE(lease.Leased);
    EXPECT_FALSE(lease.Failed);
    EXPECT_NE(lease.Why.find("ended"), std::string::npos) << lease.Why;
    lease = plant.LeaseBlock("NONE", 5, "S");
    EXPECT_FALSE(lease.Leased);
    EXPECT_FALSE(lease.Failed) << "no such series is the job's fault, not the server's";
    EXPECT_NE(lease.Why.find("no plant series"), std::string::npos) << lease.Why;
    // Ending an unknown series is refused, while leasing from one only answers a reason.
    const auto unknown = plant.EndSeries("NONE");
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->Refused);

    std::vector<plant::SeriesState> list;
    ASSERT_EQ(plant.ListSeries(list), std::nullopt);
    // Three series, listed in name order; the refused definitions added none.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Definition.Name, "GONE");  // by name
    EXPECT_TRUE(list[0].Ended);
    EXPECT_EQ(list[0].Leased, 0u);
    EXPECT_FALSE(list[0].Remaining);
    EXPECT_EQ(list[1].Definition.Name, "OPEN");
    EXPECT_EQ(list[1].Leased, 1u);
    EXPECT_EQ(list[2].Definition.Name, "SHORT");
    EXPECT_EQ(list[2].Definition.Last, 14u);
    EXPECT_EQ(list[2].Definition.Step, 2u);
    EXPECT_TRUE(list[2].Definition.BigEndian);
    EXPECT_EQ(list[2].Definition.Address, 0x08001FF0u);
    // Next is 16: 10, 12 and 14 were leased, and the step moves one past the last.
    EXPECT_EQ(list[2].Next, 16);
    EXPECT_EQ(list[2].Leased, 3u);
    EXPECT_EQ(list[2].Remaining, 0u);
}

TEST(PlantSeries, TheStationRoleLeasesAndReadsTheSeriesButChangesNone) {
    PLANT_DATABASE(db);
    CreateStationRole(db);
    plant::Database admin;
    ASSERT_EQ(admin.Connect(db.Conninfo()), std::nullopt);
    ASSERT_EQ(admin.CreateSeries(Series("LINE-A", 100, std::nullopt, 1)), std::nullopt);

    plant::Database station;
    ASSERT_EQ(station.Connect(db.As("station_t")), std::nullopt);
    // This leases 100..109 and moves next to 110, which the test checks at the end.
    const auto lease = station.LeaseBlock("LINE-A", 10, "S7");
    ASSERT_TRUE(lease.Leased) << lease.Why;
    EXPECT_EQ(lease.Leased->First, 100u);
    std::vector<plant::SeriesState> list;
    EXPECT_EQ(station.ListSeries(list), std::nullopt) << "a station reads the definitions";
    // Besides leasing, the station role can read the schema version and the repeat count.
    EXPECT_EQ(station.SchemaVersion(), plant::kPlantSchemaVersion);
    EXPECT_EQ(station.RepeatedSerials(), 0);
    // The attempt comes back as an error that is not Refused, so it is the server that turns the
    // station down.
    const auto create = station.CreateSeries(Series("MINE", 1, std::nullopt, 1));
    ASSERT_TRUE(create);
    EXPECT_FALSE(create->Refused) << "the server refuses it: " << create->Text;
    // Even a plain read of series_leases is denied to the station, though it can lease and list
    // the series.
    for (const char* sql : {"UPDATE rombexzoz.series SET next = 0", "DELETE FROM rombexzoz.series",
                            "INSERT INTO rombexzoz.series (name, address, big_endian, step, first, next)"
                            " VALUES ('X', 0, false, 1, 0, 0)",
                            "UPDATE rombexzoz.series_leases SET station = 'X'", "DELETE FROM rombexzoz.series_leases",
                            "SELECT count(*) FROM rombexzoz.series_leases"}) {
        // A fresh connection for each statement keeps one denial from touching the next statement.
        plant::Database again;
        ASSERT_EQ(again.Connect(db.As("station_t")), std::nullopt);
        const auto error = again.Exec(sql);
        ASSERT_TRUE(error) << sql;
        EXPECT_NE(error->find("permission denied"), std::string::npos) << *error;
    }
    plant::Database report;
    ASSERT_EQ(report.Connect(db.As("report_t")), std::nullopt);
    const auto refused = report.LeaseBlock("LINE-A", 10, "R");
    EXPECT_FALSE(refused.Leased) << "a reader leases nothing";
    EXPECT_NE(refused.Why.find("permission denied"), std::string::npos) << refused.Why;
    // 110 = 100 + 10 from the one station lease; the denied writes and the report role's lease
    // moved nothing.
    EXPECT_EQ(db.Number("SELECT next FROM rombexzoz.series"), 110);
}

// The result is OK or NG according to good. The station, series and serial vary per row, while the
// time and channel are the same for all.
store::Row Good(const std::string& uuid, const std::string& station, const std::string& series, int64_t serial,
                bool good = true) {
    store::Row r;
    r.Uuid = uuid;
    r.Time = "2024-05-17T14:03:59+08:00";
    r.Channel = 1;
    r.Operation = "auto";
    r.Result = good ? "OK" : "NG";
    r.Station = station;
    r.Series = series;
    r.Serial = serial;
    r.SerialText = std::to_string(serial);
    return r;
}

TEST(PlantSeries, AGoodChipRepeatingASeriesNumberIsStoredAndFlagged) {
    PLANT_DATABASE(db);
    CreateStationRole(db);
    plant::Database station;
    ASSERT_EQ(station.Connect(db.As("station_t")), std::nullopt);
    const std::vector<store::Row> rows = {
        Good("u1", "S1", "A", 5), Good("u2", "S2", "A", 5),         // a repeat
        Good("u3", "S1", "A", 6), Good("u4", "S1", "A", 7, false),  // a failed chip repeats nothing
        Good("u5", "S2", "A", 7), Good("u6", "S1", "B", 5),         // another series' number
        Good("u7", "S1", "", 8),  Good("u8", "S2", "", 8),          // no series: not counted
        Good("u9", "S3", "A", 5),                                   // a third holder
    };
    ASSERT_EQ(station.Send(rows), std::nullopt) << "a repeat never blocks the outbox";
    EXPECT_EQ(db.Number("SELECT count(*) FROM rombexzoz.records"), 9);
    // Only A/5 is held by more than one good chip. u4 failed, so A/7 has a single holder, and
    // neither B/5 nor the two rows without a series count.
    EXPECT_EQ(station.RepeatedSerials(), 1) << "one number repeated";
    // One row for each holder of the repeated number: u1, u2 and u9.
    EXPECT_EQ(db.Number("SELECT count(*) FROM rombexzoz.serial_repeats"), 3);

    plant::Database report;
    ASSERT_EQ(report.Connect(db.As("report_t")), std::nullopt);
    std::vector<store::Row> back;
    std::vector<bool> repeated;
    // The optional third argument gets one flag per returned row, in the same order as the rows.
    ASSERT_EQ(report.Query({}, back, &repeated), std::nullopt);
    ASSERT_EQ(back.size(), 9u);
    ASSERT_EQ(repeated.size(), 9u);
    std::string flagged;
    for (size_t i = 0; i < back.size(); ++i)
        if (repeated[i]) flagged += back[i].Uuid + " ";
    EXPECT_EQ(flagged, "u1 u2 u9 ");
    // Filtering by series returns only u6, although B's number 5 equals A's repeated one.
    store::RecordsFilter bySeries;
    bySeries.Series = "B";
    ASSERT_EQ(report.Query(bySeries, back), std::nullopt);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Uuid, "u6");
    EXPECT_EQ(back[0].Series, "B");
}

TEST(PlantSeries, AStationFacingAnOlderPlantKeepsItsRecordsUntilPlantInit) {
    PLANT_DATABASE(db);
    plant::Database admin;
    ASSERT_EQ(admin.Connect(db.Conninfo()), std::nullopt);
    // The plant as the first schema made it.
    ASSERT_EQ(admin.Exec("DROP SCHEMA rombexzoz CASCADE; CREATE SCHEMA rombexzoz;"
                         "CREATE TABLE rombexzoz.schema_version (version integer NOT NULL);"
                         "INSERT INTO rombexzoz.schema_version VALUES (1);" +
                         plant::SchemaSteps()[0]),
              std::nullopt);
    // A hand-built version 1 plant: its version table says 1, and only the first schema step ran.
    EXPECT_EQ(admin.SchemaVersion(), 1);

    testing_support::TempDir dir;
    {
        store::RecordsStore stationStore;
        std::vector<std::string> notes;
        ASSERT_EQ(stationStore.Open(dir.folder(), notes), std::nullopt);
        ASSERT_EQ(stationStore.Insert(Good("11111111-0000-4000-8000-000000000001", "S", "A", 1)), std::nullopt);
    }
    app::PlantForwarder forwarder;
    auto outcome = forwarder.Forward(db.Conninfo(), dir.folder(), app::PlantForwarder::Clock::time_point::max());
    // Against the older schema the forwarder answers an error, sends nothing and leaves the one
    // record waiting.
    ASSERT_TRUE(outcome.Error);
    EXPECT_EQ(*outcome.Error, "schema version 1 is older than this station's " +
                                  std::to_string(plant::kPlantSchemaVersion) + ": run plant init");
    EXPECT_EQ(outcome.Sent, 0);
    EXPECT_EQ(outcome.Waiting, 1) << "the record waits";
    std::vector<store::Row> rows;
    // Query, LeaseBlock and CreateSeries all answer with the same plant init hint on the old
    // schema.
    EXPECT_NE(admin.Query({}, rows).value_or("").find("run plant init"), std::string::npos);
    const auto lease = admin.LeaseBlock("A", 10, "S");
    // Unlike an unknown series, this lease is Failed, because the plant rather than the job is at
    // fault.
    EXPECT_TRUE(lease.Failed) << "the series wait for plant init: " << lease.Why;
    EXPECT_NE(lease.Why.find("run plant init"), std::string::npos) << lease.Why;
    const auto create = admin.CreateSeries(Series("A", 1, std::nullopt, 1));
    ASSERT_TRUE(create);
    EXPECT_NE(create->Text.find("run plant init"), std::string::npos) << create->Text;

    std::vector<std::string> notes;
    // Init brings the schema up to date; the same forwarder then sends the waiting record.
    ASSERT_EQ(admin.Init(notes), std::nullopt);
    outcome = forwarder.Forward(db.Conninfo(), dir.folder(), app::PlantForwarder::Clock::time_point::max());
    EXPECT_EQ(outcome.Error, std::nullopt);
    EXPECT_EQ(outcome.Sent, 1);
    EXPECT_EQ(outcome.RepeatedSerials, 0);
    // The record reaches the plant with its series A after the upgrade.
    EXPECT_EQ(db.Number("SELECT count(*) FROM rombexzoz.records WHERE series = 'A'"), 1);
}

// The serial supply's lease: the job's scheme must be the plant's series;
// a server that stops gives a reason (the station refuses, never repeats)
// and the next lease after it is back reconnects.
TEST(PlantSeries, TheSupplysLeaseChecksTheJobsSchemeAndOutlivesTheServer) {
    PLANT_DATABASE(db);
    plant::Database admin;
    ASSERT_EQ(admin.Connect(db.Conninfo()), std::nullopt);
    ASSERT_EQ(admin.CreateSeries(Series("LINE-A", 0x1000, std::nullopt, 2)), std::nullopt);
    // Each call of the lease function asks for 50 numbers for station S7. At step 2 the first
    // block is 0x1000..0x1000 + 2 * 49.
    const auto lease = app::PlantSeriesLease(db.Conninfo(), 50, "S7");
    ledger::Scheme scheme;
    scheme.On = scheme.Plant = true;
    scheme.Series = "LINE-A";
    scheme.Address = 0x08001FF0;
    scheme.BigEndian = true;
    scheme.Step = 2;
    auto got = lease(scheme);
    ASSERT_EQ(got.Error, "");
    EXPECT_EQ(got.First, 0x1000u);
    EXPECT_EQ(got.Last, 0x1000u + 2 * 49);

    // Each entry changes one field of the good scheme, and the refusal must quote the differing
    // value.
    const struct {
        const char* what;
        std::function<void(ledger::Scheme&)> change;
        const char* says;
    } mismatches[] = {
        {"address", [](ledger::Scheme& s) { s.Address = 0x08001FF4; }, "the job at 0x08001FF4"},
        {"step", [](ledger::Scheme& s) { s.Step = 1; }, "steps by 2, the job by 1"},
        {"order", [](ledger::Scheme& s) { s.BigEndian = false; }, "big-endian, the job's little-endian"},
        {"name", [](ledger::Scheme& s) { s.Series = "LINE-B"; }, "no such series"},
    };
    for (const auto& m : mismatches) {
        ledger::Scheme other = scheme;
        m.change(other);
        // None of these refused calls adds a lease, which the final count of 2 confirms.
        const auto refused = lease(other);
        EXPECT_NE(refused.Error.find(m.says), std::string::npos) << m.what << ": " << refused.Error;
    }

    ASSERT_TRUE(plant_test::Server("stop"));
    // Asked while the server is stopped, the lease must answer an error and no block.
    got = lease(scheme);
    // The server is started before the checks, because a failed ASSERT would end the test with it
    // still down.
    const bool started = plant_test::Server("start");
    EXPECT_NE(got.Error, "") << "no block while the server is away";
    ASSERT_TRUE(started);
    got = lease(scheme);
    ASSERT_EQ(got.Error, "") << "connected again";
    // The block after the restart starts at 0x1000 + 2 * 50, right after the first 50 numbers.
    EXPECT_EQ(got.First, 0x1000u + 2 * 50) << "the next block: nothing leased twice";
    EXPECT_EQ(db.Number("SELECT count(*) FROM rombexzoz.series_leases"), 2);
}

}  // namespace
