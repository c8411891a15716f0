// The serial numbers a program hands to its chips: values set aside per
// channel from the ledger, a batch reserved ahead, and the last line of
// defence against a number a good chip already holds.
#include <gtest/gtest.h>

#include <set>

#include "app/SerialSupply.h"
#include "kit/EventQueue.h"
#include "support/TempDir.h"

namespace {

using protocol::ChannelNumber;

ledger::Scheme OneCounter(uint32_t start, std::optional<uint32_t> last = std::nullopt) {
    ledger::Scheme s;
    s.On = true;
    s.Series = "LINE-A";
    s.Address = 0xFF00;
    s.Starts = {start};
    s.Last = last;
    return s;
}

const std::vector<ChannelNumber> kFour{ChannelNumber(1), ChannelNumber(2), ChannelNumber(3), ChannelNumber(4)};

std::vector<uint32_t> TakeRound(app::SerialSupply& supply) {
    std::string error;
    std::vector<uint32_t> numbers;
    for (const ChannelNumber n : supply.Prepare(kFour, error))
        if (auto value = supply.Take(n)) numbers.push_back(*value->Number);
    return numbers;
}

// Two programs of one station (the window and a command line) on one
// ledger, each with values reserved ahead: no number twice.
TEST(SerialSupply, TwoProgramsNeverShareANumber) {
    testing_support::TempDir dir;
    kit::EventQueue events;
    app::SerialSupply window, cli;
    for (app::SerialSupply* s : {&window, &cli}) {
        s->SetFolder(dir.folder());
        s->SetEvents(events);
        ASSERT_TRUE(s->Admit(OneCounter(0x100), false).Ok);
    }
    cli.SetAhead(0);
    std::set<uint32_t> seen;
    size_t taken = 0;
    for (int round = 0; round < 10; ++round) {
        for (app::SerialSupply* s : {&window, &cli}) {
            for (const uint32_t n : TakeRound(*s)) {
                seen.insert(n);
                ++taken;
            }
            events.waitFor(std::chrono::milliseconds(50));
            events.drain();  // the batches reserved ahead arrive
        }
    }
    EXPECT_EQ(taken, 80u);
    EXPECT_EQ(seen.size(), taken);
    EXPECT_NE(window.SeriesLine().find("series LINE-A: next 0x"), std::string::npos) << window.SeriesLine();
}

// A number that a good chip holds is never handed out: the chip is refused
// with the record named, and the values before it still go out.
TEST(SerialSupply, ANumberInAGoodChipIsRefused) {
    testing_support::TempDir dir;
    app::SerialSupply supply;
    supply.SetFolder(dir.folder());
    supply.SetAhead(0);
    supply.SetGoodChipLookup([](const std::string& series, uint32_t number) -> std::optional<std::string> {
        if (series == "LINE-A" && number == 0x102) return "2026-12-14T10:00:00+00:00, station S7, channel 3";
        return std::nullopt;
    });
    ASSERT_TRUE(supply.Admit(OneCounter(0x100), false).Ok);
    std::string error;
    const auto prepared = supply.Prepare(kFour, error);
    EXPECT_EQ(prepared.size(), 2u);
    EXPECT_EQ(error,
              "serial number 0x00000102 of series LINE-A is already in a good chip "
              "(2026-12-14T10:00:00+00:00, station S7, channel 3)");
}

// A series with a last number: the channels beyond it get none, and a used
// up series gives none at all.
TEST(SerialSupply, ALastNumberLeavesChannelsOut) {
    testing_support::TempDir dir;
    app::SerialSupply supply;
    supply.SetFolder(dir.folder());
    supply.SetAhead(0);
    ASSERT_TRUE(supply.Admit(OneCounter(0x10, 0x15), false).Ok);
    EXPECT_EQ(TakeRound(supply), (std::vector<uint32_t>{0x10, 0x11, 0x12, 0x13}));
    EXPECT_EQ(TakeRound(supply), (std::vector<uint32_t>{0x14, 0x15}));
    std::string error;
    EXPECT_TRUE(supply.Prepare(kFour, error).empty());
    EXPECT_NE(error.find("used up"), std::string::npos) << error;
}

}  // namespace
