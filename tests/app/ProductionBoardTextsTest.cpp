// What the production view's model says besides the tiles' states: the
// limit with its count and the last chip, the serial each tile's chip got,
// and the serial series' line the app sets.
#include <gtest/gtest.h>

#include "FormWithPorts.h"
#include "app/ProductionBoard.h"

namespace {

using protocol::ChannelNumber;

app::ChipRecord Production(int channel, bool good, const std::string& serial) {
    app::ChipRecord r;
    r.Time = "2024-05-17T14:03:59+08:00";
    r.Channel = channel;
    r.Operation = "auto";
    r.Good = good;
    r.Serial = serial;
    return r;
}

}  // namespace

TEST(ProductionBoardTexts, LimitLineShowsTheCountAndTheLastChip) {
    struct Row {
        std::optional<uint32_t> target;
        uint32_t count;
        bool counting;
        uint32_t good;
        std::string last;
        std::string shown;
    };
    const Row rows[] = {
        {500, 37, false, 3, "PASS ch2 0x00001003", "LIMIT 37/500   ·   last: PASS ch2 0x00001003"},
        {500, 2, true, 2, "", "LIMIT 2/500 (counting)"},
        {std::nullopt, 0, false, 12, "FAIL ch1", "12 good (no limit)   ·   last: FAIL ch1"},
    };
    for (const Row& row : rows) {
        app::JobBanner b;
        b.Target = row.target;
        b.LimitCount = row.count;
        b.LimitCounting = row.counting;
        b.Good = row.good;
        b.LastChip = row.last;
        EXPECT_EQ(app::LimitText(b), row.shown);
    }
    EXPECT_EQ(app::LastChipText(true, 2, "0x00001003"), "PASS ch2 0x00001003");
    EXPECT_EQ(app::LastChipText(false, 1, ""), "FAIL ch1");
}

TEST(ProductionBoardTexts, TilesShowTheirChipsSerialAndTheBannerTheSeries) {
    testing_support::FormWithPorts f;
    f.OnlineWithChip();
    app::ProductionBoard board(*f.form);
    int changes = 0;
    kit::Connection changed = board.Changed.connect([&] { ++changes; });

    // A chip being programmed shows the number it is given from its start.
    f.Channel(3).Op.ChannelBusy = true;
    f.form->ChipRecords.Started(ChannelNumber(3), 0, "0x00001005");
    EXPECT_EQ(board.Tile(ChannelNumber(3)).Serial, "0x00001005");
    EXPECT_EQ(app::SerialText(board.Tile(ChannelNumber(3))), "serial 0x00001005");
    f.Channel(3).Op.ChannelBusy = false;

    // Ended chips keep theirs; the banner names the last one.
    f.form->ChipRecords.Write(Production(2, true, "0x00001003"), {});
    f.form->ChipRecords.Write(Production(1, false, "0x00001004"), {});
    EXPECT_EQ(board.Tile(ChannelNumber(2)).Serial, "0x00001003");
    EXPECT_EQ(board.Tile(ChannelNumber(1)).Serial, "0x00001004");
    EXPECT_EQ(board.Tile(ChannelNumber(4)).Serial, "");
    EXPECT_EQ(app::SerialText(board.Tile(ChannelNumber(4))), "");
    EXPECT_EQ(board.Banner().LastChip, "FAIL ch1 0x00001004");

    const int before = changes;
    f.form->SetSeriesLine("series LINE-A: next 0x00001006, 996 left");
    EXPECT_EQ(board.Banner().Series, "series LINE-A: next 0x00001006, 996 left");
    EXPECT_GT(changes, before);
    f.SettleRecords();
}
