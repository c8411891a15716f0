// Four simulated units program a chip each: every chip's record reaches the
// records database, with the same UUIDs as the day's CSV file, and a
// chip's serial number finds it and its station.
#include <gtest/gtest.h>

#include <set>

#include "ChipAndImage.h"
#include "FormOnUnits.h"
#include "app/ProductionStats.h"
#include "app/RecordsSearch.h"
#include "store/RecordsStore.h"

namespace {

using namespace testing_support;

TEST(RecordsDatabaseE2e, FourUnitsChipsAreAllInTheDatabase) {
    FormOnUnits f;
    f.Show();
    ASSERT_TRUE(f.RunUntil([&] { return f.OnlineCount() == 4; }));
    ASSERT_TRUE(ChooseChip(*f.form, f.ui, "HC32F030K8TA"));
    const std::string hex = f.dir.folder() + "image.hex";
    // A 9000-byte image is enough for this test, which only checks the records.
    WriteHexFile(hex, f.form->State.Image.FlashStart, 9000);
    ASSERT_TRUE(LoadObjectFile(*f.form, f.ui, hex));
    app::SerialNumberControls& sn = f.form->Controls.SerialNumbers;
    sn.CheckBoxSN.setChecked(true);
    sn.ChkBoxPCSN.setChecked(true);
    sn.AddrEdit.setText("0xFF00");
    sn.GainEdit.setText("1");
    // Each channel starts its own serial, so channel 1's chip gets 0x101, the value searched for
    // below.
    sn.SNEdit1.setText("0x101");
    sn.SNEdit2.setText("0x201");
    sn.SNEdit3.setText("0x301");
    sn.SNEdit4.setText("0x401");
    // The station name is set here and must come back from the serial search.
    f.form->Trace.Station = "LINE-3";
    f.form->Invoke([&] { f.form->AutoSpdBtnClick(); });
    // Waits until four chips are in the session, then Flush writes them out so that the CSV file
    // and the database can be read.
    ASSERT_TRUE(f.RunUntil([&] { return f.form->ChipRecords.Session().Total.Chips() == 4; }));
    ASSERT_TRUE(f.form->ChipRecords.Flush());

    std::string error;
    const auto file = app::ReadRecordsFile(f.dir.folder() + "Log/records-2024-05-17.csv", error);
    ASSERT_TRUE(file) << error;
    store::RecordsStore db;
    std::vector<std::string> notes;
    // Open returns nullopt on success, with any messages left in notes.
    ASSERT_EQ(db.Open(f.dir.folder() + "Log/", notes), std::nullopt);
    const auto rows = db.ReadAll();
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(file->Records.size(), 4u);
    std::set<int> channels;
    std::set<std::string> csvUuids, dbUuids;
    for (const store::Row& row : rows) {
        channels.insert(row.Channel);
        dbUuids.insert(row.Uuid);
        EXPECT_EQ(row.Result, "OK") << row.Message;
        EXPECT_EQ(row.Chip, "HC32F030K8TA");
    }
    for (const app::ChipRecord& record : file->Records) csvUuids.insert(record.Uuid);
    EXPECT_EQ(channels, (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(dbUuids.size(), 4u);
    // The same four UUIDs are in the CSV file and in the database, so each chip is recorded once
    // in both.
    EXPECT_EQ(dbUuids, csvUuids);

    app::RecordsFilter serial;
    // Searching for serial 0x101 finds exactly channel 1's chip, with its station and the serial
    // padded to eight hex digits.
    serial.Serial = 0x101;
    app::FoundRecords found;
    ASSERT_EQ(app::FindRecords(f.dir.folder() + "Log/", serial, found), std::nullopt);
    ASSERT_EQ(found.Records.size(), 1u);
    EXPECT_EQ(found.Records[0].Channel, 1);
    EXPECT_EQ(found.Records[0].Station, "LINE-3");
    EXPECT_EQ(found.Records[0].Serial, "0x00000101");
}

}  // namespace
