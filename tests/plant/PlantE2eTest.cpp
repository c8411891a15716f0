// Four simulated units' chips reach the plant database through the
// station's outbox; with the server stopped the records wait (the warning
// line says how many) and arrive once it is back, each exactly once.
#include <gtest/gtest.h>

#include <set>

#include "PlantServer.h"
#include "e2e/ChipAndImage.h"
#include "e2e/FormOnUnits.h"
#include "app/ProductionStats.h"
#include "store/RecordsFilter.h"

namespace {

using namespace testing_support;

// Drives one form on four simulated units. Ready must come before Chips, and the totals passed to
// Chips add up across calls.
struct PlantRun {
    FormOnUnits f;
    std::string hex;

    bool Ready(const std::string& conninfo) {
        f.Show();
        // UsePlant answers something only on an error, so any answer at all makes Ready false.
        if (f.form->UsePlant(conninfo)) return false;
        // Chips are chosen only after all four units report online.
        if (!f.RunUntil([&] { return f.OnlineCount() == 4; })) return false;
        if (!ChooseChip(*f.form, f.ui, "HC32F030K8TA")) return false;
        hex = f.dir.folder() + "image.hex";
        WriteHexFile(hex, f.form->State.Image.FlashStart, 9000);
        return LoadObjectFile(*f.form, f.ui, hex);
    }
    // One chip on each unit; true when all four are recorded.
    bool Chips(unsigned total) {
        f.form->Invoke([&] { f.form->AutoSpdBtnClick(); });
        // The session total counts every chip since Ready, so a second batch waits for 8 and a
        // third for 12.
        return f.RunUntil([&] { return f.form->ChipRecords.Session().Total.Chips() == total; });
    }
    std::set<std::string> CsvUuids() {
        std::string error;
        const auto file = app::ReadRecordsFile(f.dir.folder() + "Log/records-2024-05-17.csv", error);
        std::set<std::string> uuids;
        // A file that cannot be read leaves the set empty, which then fails the size checks in the
        // tests.
        if (file)
            for (const auto& r : file->Records) uuids.insert(r.Uuid);
        return uuids;
    }
    const std::string& Warning() { return f.form->Warnings.Text(app::WarningSource::PlantWaiting); }
};

std::set<std::string> PlantUuids(const std::string& conninfo) {
    plant::Database db;
    std::set<std::string> uuids;
    // Connect answers an error when it fails; the empty set then fails the comparison in the test
    // instead of the query running unconnected.
    if (db.Connect(conninfo)) return uuids;
    std::vector<store::Row> rows;
    // An empty filter asks for every record in the plant.
    EXPECT_EQ(db.Query({}, rows), std::nullopt);
    for (const store::Row& r : rows) uuids.insert(r.Uuid);
    return uuids;
}

TEST(PlantE2e, FourUnitsChipsReachThePlantDatabase) {
    PLANT_DATABASE(db);
    PlantRun run;
    ASSERT_TRUE(run.Ready(db.Conninfo()));
    ASSERT_TRUE(run.Chips(4));
    ASSERT_TRUE(run.f.form->ChipRecords.Flush());
    const auto csv = run.CsvUuids();
    ASSERT_EQ(csv.size(), 4u);
    EXPECT_EQ(PlantUuids(db.Conninfo()), csv);
    // Four distinct channels show that one chip came from each unit.
    EXPECT_EQ(db.Number("SELECT count(DISTINCT channel) FROM rombexzoz.records"), 4);
    EXPECT_EQ(run.Warning(), "");
}

TEST(PlantE2e, RecordsWaitWhileTheServerIsDownAndArriveOnceWhenItIsBack) {
    PLANT_DATABASE(db);
    PlantRun run;
    ASSERT_TRUE(run.Ready(db.Conninfo()));
    ASSERT_TRUE(run.Chips(4));
    ASSERT_TRUE(run.f.RunUntil([&] { return PlantUuids(db.Conninfo()).size() == 4; }));

    ASSERT_TRUE(plant_test::Server("stop"));
    ASSERT_TRUE(run.Chips(8));
    // The four held back are the chips of the second batch, made while the server was stopped.
    const bool warned = run.f.RunUntil([&] { return run.Warning().find("4 records waiting") != std::string::npos; });
    // The server is started before the assertions, because a failed ASSERT returns at once and
    // would leave it stopped for every later test.
    const bool started = plant_test::Server("start");
    ASSERT_TRUE(warned) << run.Warning();
    ASSERT_TRUE(started);
    // Back: the timer's next try (a back-off of seconds) sends them.
    ASSERT_TRUE(run.f.RunUntil([&] { return run.Warning().empty(); }, std::chrono::seconds(90))) << run.Warning();
    ASSERT_TRUE(run.Chips(12));
    ASSERT_TRUE(run.f.form->ChipRecords.Flush());

    const auto csv = run.CsvUuids();
    ASSERT_EQ(csv.size(), 12u);
    EXPECT_EQ(PlantUuids(db.Conninfo()), csv);
    // Twelve rows for twelve chips: no record held while the server was down arrived twice.
    EXPECT_EQ(db.Number("SELECT count(*) FROM rombexzoz.records"), 12);
    std::vector<std::string> log;
    // Only lines naming the plant database are kept; repeated retries while the server is down
    // must not each add one.
    run.f.form->Controls.Log.InfoMemo.forEachLine([&log](const std::string& line) {
        if (line.find("Plant database") != std::string::npos) log.push_back(line);
    });
    ASSERT_EQ(log.size(), 2u) << "the failure once, and the recovery";
    EXPECT_NE(log[1].find("reached again: 4 records sent"), std::string::npos) << log[1];
}

}  // namespace
