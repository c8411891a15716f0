// The station's serial ledger: a value taken is never handed out again,
// across restarts, programs sharing the file, crashes in the middle of a
// write; series continue, move on, or are refused by the rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "LedgerFixture.h"
#include "ledger/JournalLine.h"

namespace {

using ledger_test::LedgerFolder;
using ledger_test::Numbers;

// Only series and number are set, which is enough for NoteUsed and NoteBurned in these tests.
ledger::Value NumberValue(const std::string& series, uint32_t number) {
    ledger::Value value;
    value.Series = series;
    value.Number = number;
    return value;
}

const std::string kUuid = "0f8e2a7c-3b1d-4c5e-9a6f-112233445566";

TEST_F(LedgerFolder, ContinuesAfterARestartAndShowsItsGaps) {
    {
        auto ledger = Open();
        const auto admitted = ledger->Admit(Numbers("LINE-A", {0x1000}), false);
        EXPECT_TRUE(admitted.Ok);
        EXPECT_EQ(admitted.Message, "series LINE-A: new, first 0x00001000");
        // A new series begins at its start; three numbers on stream 0 give 0x1000 to 0x1002.
        EXPECT_EQ(Take(*ledger, "LINE-A", 0, 3), (std::vector<uint32_t>{0x1000, 0x1001, 0x1002}));
        // One counter for every channel.
        EXPECT_EQ(Take(*ledger, "LINE-A", 3, 1), (std::vector<uint32_t>{0x1003}));
        // 0x1000 is used and good with its holder; 0x1001 is used but not good; 0x1003 is burned
        // with a reason.
        EXPECT_EQ(ledger->NoteUsed(NumberValue("LINE-A", 0x1000), kUuid, true), std::nullopt);
        EXPECT_EQ(ledger->NoteUsed(NumberValue("LINE-A", 0x1001), "uuid-2", false), std::nullopt);
        EXPECT_EQ(ledger->NoteBurned(NumberValue("LINE-A", 0x1003), "unit pulled"), std::nullopt);
        // 0x1002 is in flight when the program is killed.
    }
    auto ledger = Open();
    const auto again = ledger->Admit(Numbers("LINE-A", {0x1000}), false);
    EXPECT_TRUE(again.Ok);
    // The restarted program continues after the highest number taken, 0x1003, not after the last
    // one that was used.
    EXPECT_EQ(again.Message, "series LINE-A: next 0x00001004");
    EXPECT_EQ(Take(*ledger, "LINE-A", 0, 1), (std::vector<uint32_t>{0x1004}));
    EXPECT_EQ(ledger->GoodHolder("LINE-A", 0x1000), kUuid);
    // A value used but not good has no good holder.
    EXPECT_EQ(ledger->GoodHolder("LINE-A", 0x1001), std::nullopt);

    const auto summary = ledger->Find("LINE-A");
    ASSERT_TRUE(summary.has_value());
    // Taken counts 0x1000 to 0x1004, five numbers; Next is one past the last of them; there is no
    // last number, so Remaining is empty.
    EXPECT_EQ(summary->Taken, 5u);
    EXPECT_EQ(summary->Good, 1u);
    EXPECT_EQ(summary->Next, 0x1005u);
    EXPECT_EQ(summary->Remaining, std::nullopt);
    std::vector<std::pair<std::string, std::string>> burned;
    for (const auto& b : summary->BurnedValues) burned.emplace_back(b.Text, b.Reason);
    // 0x1004 is this program's own, still in flight: not a gap.
    EXPECT_EQ(burned,
              (std::vector<std::pair<std::string, std::string>>{
                  {"0x00001001", "chip failed"}, {"0x00001002", "reserved, not used"}, {"0x00001003", "unit pulled"}}));
}

TEST_F(LedgerFolder, AStartAmongTakenNumbersIsRefusedOthersMoveTheStream) {
    auto ledger = Open();
    ASSERT_TRUE(ledger->Admit(Numbers("JOB", {0x1000}), false).Ok);
    // Takes 0x1000 to 0x1009, so the first free number is 0x100A.
    ASSERT_EQ(Take(*ledger, "JOB", 0, 10).size(), 10u);
    const struct {
        uint32_t start;
        bool ok;
        const char* message;
        uint32_t next;  // what the next reservation gives when admitted
    } steps[] = {
        {0x1005, false, "serial number 0x00001005 of series JOB is already taken; the next free number is 0x0000100A",
         0},
        {0x2000, true, "series JOB: next 0x00002000", 0x2000},
        {0x2000, true, "series JOB: next 0x00002001", 0x2001},
        {0x1003, false, "serial number 0x00001003 of series JOB is already taken; the next free number is 0x00002002",
         0},
        {0x1800, false, "serial number 0x00001800 of series JOB is already taken; the next free number is 0x00002002",
         0},
        {0x0FFE, true, "series JOB: next 0x00000FFE", 0x0FFE},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.start);
        const auto admitted = ledger->Admit(Numbers("JOB", {step.start}), false);
        EXPECT_EQ(admitted.Ok, step.ok);
        // None of these refusals can be overridden by force.
        EXPECT_FALSE(admitted.NeedsForce);
        EXPECT_EQ(admitted.Message, step.message);
        if (step.ok) {
            EXPECT_EQ(Take(*ledger, "JOB", 0, 1), std::vector<uint32_t>{step.next});
        }
    }
    // Moved below its first numbers, the stream steps over them.
    EXPECT_EQ(Take(*ledger, "JOB", 0, 3), (std::vector<uint32_t>{0x0FFF, 0x100A, 0x100B}));
    // The moved start is the series' own now: a restart continues.
    auto restarted = Open();
    // Admitting 0x0FFE again after a restart is not refused, because the journal holds it as the
    // series' current start; taking continues at 0x100C.
    EXPECT_EQ(restarted->Admit(Numbers("JOB", {0x0FFE}), false).Message, "series JOB: next 0x0000100C");
}

TEST_F(LedgerFolder, SeriesMeetOnlyWhenTheEngineerConfirms) {
    auto ledger = Open();
    ASSERT_TRUE(ledger->Admit(Numbers("A", {0x1000}), false).Ok);
    // A takes 0x1000 to 0x1004 at the default address 0x08001FF0.
    ASSERT_EQ(Take(*ledger, "A", 0, 5).size(), 5u);

    auto elsewhere = Numbers("OTHER-ADDRESS", {0x1000});
    elsewhere.Address = 0x08003FF0;
    // The same numbers written at another address are no conflict.
    EXPECT_TRUE(ledger->Admit(elsewhere, false).Ok);
    EXPECT_TRUE(ledger->Admit(Numbers("BEYOND", {0x1005}), false).Ok);
    // Only a number A took counts, on the new series' own steps.
    const auto odd = ledger->Admit(Numbers("ODD", {0x0FFF}, 4), false);
    EXPECT_FALSE(odd.Ok);
    EXPECT_TRUE(odd.NeedsForce);
    EXPECT_EQ(odd.Message, "series ODD would reach number 0x00001003, which series A took at address 0x08001FF0");
    // With step 8 from 0x0FFD, the series reaches 0x0FFD and then 0x1005, and A took neither.
    EXPECT_TRUE(ledger->Admit(Numbers("MISSES", {0x0FFD}, 8), false).Ok) << "0x0FFD, 0x1005: A took neither";

    const auto b = ledger->Admit(Numbers("B", {0x1002}), false);
    EXPECT_TRUE(b.NeedsForce);
    const auto forced = ledger->Admit(Numbers("B", {0x1002}), true);
    EXPECT_TRUE(forced.Ok);
    // Once forced, B hands out numbers A also took.
    EXPECT_EQ(Take(*ledger, "B", 0, 2), (std::vector<uint32_t>{0x1002, 0x1003}));

    // A series that moves into another's numbers steps over them.
    ASSERT_TRUE(ledger->Admit(Numbers("C", {0x7000}), false).Ok);
    ASSERT_EQ(Take(*ledger, "C", 0, 4).size(), 4u);
    ASSERT_TRUE(ledger->Admit(Numbers("D", {0x8000}), false).Ok);
    ASSERT_TRUE(ledger->Admit(Numbers("D", {0x6FFE}), false).Ok);
    // D, moved to 0x6FFE, gives 0x6FFE and 0x6FFF, then jumps over C's 0x7000 to 0x7003; this move
    // needed no force.
    EXPECT_EQ(Take(*ledger, "D", 0, 4), (std::vector<uint32_t>{0x6FFE, 0x6FFF, 0x7004, 0x7005}));
}

TEST_F(LedgerFolder, AnotherStepAddressOrOrderNeedsConfirmation) {
    auto ledger = Open();
    ASSERT_TRUE(ledger->Admit(Numbers("JOB", {0x1000}), false).Ok);
    // Takes 0x1000 to 0x1003 with step 1 at address 0x08001FF0, big-endian.
    ASSERT_EQ(Take(*ledger, "JOB", 0, 4).size(), 4u);
    auto address = Numbers("JOB", {0x1000});
    address.Address = 0x08002000;
    auto order = Numbers("JOB", {0x1000});
    order.BigEndian = false;
    const struct {
        const char* what;
        ledger::Scheme scheme;
        const char* message;
    } cases[] = {
        {"step", Numbers("JOB", {0x1000}, 2), "series JOB steps by 2, not 1 in this job"},
        {"address", address, "series JOB writes at 0x08002000, not 0x08001FF0 in this job"},
        {"order", order, "series JOB writes little-endian, not big-endian in this job"},
        {"starts", Numbers("JOB", {0x1000, 0x2000, 0x3000, 0x4000}), "series JOB has 4 starts, not 1 in this job"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto admitted = ledger->Admit(c.scheme, false);
        EXPECT_FALSE(admitted.Ok);
        EXPECT_TRUE(admitted.NeedsForce);
        EXPECT_EQ(admitted.Message, c.message);
    }
    ASSERT_TRUE(ledger->Admit(Numbers("JOB", {0x1000}, 2), true).Ok);
    // The forced step 2 goes on from the next number, 0x1004, so it gives 0x1004 and 0x1006.
    EXPECT_EQ(Take(*ledger, "JOB", 0, 2), (std::vector<uint32_t>{0x1004, 0x1006}));
    auto restarted = Open();
    // The journal now holds step 2, so a restart with step 2 needs no force and continues at
    // 0x1008.
    EXPECT_EQ(restarted->Admit(Numbers("JOB", {0x1000}, 2), false).Message, "series JOB: next 0x00001008");
}

TEST_F(LedgerFolder, FourStreamsOneForEachChannel) {
    auto ledger = Open();
    // Four starts, one for each stream; the last number 0x4001 caps the final stream.
    const auto admitted = ledger->Admit(Numbers("QUAD", {0x1000, 0x2000, 0x3000, 0x4000}, 1, 0x4001), false);
    EXPECT_EQ(admitted.Message, "series QUAD: new, first 0x00001000, 0x00002000, 0x00003000, 0x00004000");
    EXPECT_EQ(Take(*ledger, "QUAD", 1, 2), (std::vector<uint32_t>{0x2000, 0x2001}));
    // Stream 3 has only 0x4000 and 0x4001 before its last, so five asked for gives two.
    EXPECT_EQ(Take(*ledger, "QUAD", 3, 5), (std::vector<uint32_t>{0x4000, 0x4001}));
    EXPECT_EQ(Refusal(*ledger, "QUAD", 3), "series QUAD is used up (last 0x00004001)");
    // Streams are numbered 0 to 3.
    EXPECT_EQ(Refusal(*ledger, "QUAD", 4), "series QUAD has no stream 4");
    EXPECT_EQ(Take(*ledger, "QUAD", 0, 1), (std::vector<uint32_t>{0x1000}));
    auto restarted = Open();
    EXPECT_EQ(restarted->Admit(Numbers("QUAD", {0x1000, 0x2000, 0x3000, 0x4000}, 1, 0x4001), false).Message,
              "series QUAD: next 0x00001001, 0x00002002, 0x00003000, used up");
    const auto summary = restarted->Find("QUAD");
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->StreamUsedUp, (std::vector<bool>{false, false, false, true}));
    // Each stream ends just below the next stream's start: stream 0 has 0x1001 to 0x1FFF (0xFFF
    // numbers), stream 1 0x2002 to 0x2FFF (0xFFE), stream 2 0x3000 to 0x3FFF (0x1000), and stream
    // 3 none.
    EXPECT_EQ(summary->Remaining, 0xFFFu + 0xFFEu + 0x1000u);
}

TEST_F(LedgerFolder, ALastNumberEndsTheSeries) {
    {
        auto ledger = Open();
        ASSERT_TRUE(ledger->Admit(Numbers("SHORT", {0x10}, 1, 0x12), false).Ok);
        // Five asked for, but only 0x10 to 0x12 lie up to the last number.
        EXPECT_EQ(Take(*ledger, "SHORT", 0, 5), (std::vector<uint32_t>{0x10, 0x11, 0x12}));
        EXPECT_EQ(Refusal(*ledger, "SHORT"), "series SHORT is used up (last 0x00000012)");
    }
    auto ledger = Open();
    const auto again = ledger->Admit(Numbers("SHORT", {0x10}, 1, 0x12), false);
    EXPECT_FALSE(again.Ok);
    // A used-up series is refused even at Admit after a restart.
    EXPECT_EQ(again.Message, "series SHORT is used up (last 0x00000012)");
    // A later last number gives it more.
    EXPECT_EQ(ledger->Admit(Numbers("SHORT", {0x10}, 1, 0x13), false).Message, "series SHORT: next 0x00000013");
    EXPECT_EQ(ledger->Find("SHORT")->Remaining, 1u);
}

TEST_F(LedgerFolder, AnEndedSeriesHandsOutNothing) {
    auto ledger = Open();
    ASSERT_TRUE(ledger->Admit(Numbers("OLD", {1}), false).Ok);
    // End returns nullopt on success; the ended state is written to the journal and holds after a
    // restart.
    EXPECT_EQ(ledger->End("OLD"), std::nullopt);
    EXPECT_EQ(Refusal(*ledger, "OLD"), "series OLD has ended");
    auto restarted = Open();
    EXPECT_EQ(restarted->Admit(Numbers("OLD", {1}), false).Message, "series OLD has ended");
    EXPECT_TRUE(restarted->Find("OLD")->Ended);
    EXPECT_EQ(restarted->End("NONE"), "no serial series NONE");
}

TEST_F(LedgerFolder, PlantSeriesHandsOutLeasedNumbersOnly) {
    auto ledger = Open();
    ledger::Scheme plant;
    plant.On = true;
    plant.Series = "PLANT-1";
    plant.Plant = true;
    plant.Step = 1;
    // A plant series needs no start; it hands out only numbers from leases.
    EXPECT_EQ(ledger->Admit(plant, false).Message, "series PLANT-1: new plant series, numbers from leases");
    EXPECT_EQ(Refusal(*ledger, "PLANT-1"), "plant series PLANT-1: no leased numbers left");
    // A lease covers both ends, so 0x100 to 0x103 is four numbers.
    EXPECT_EQ(ledger->AddLease("PLANT-1", 0x100, 0x103), std::nullopt);
    // Plant leases are shared by every stream: stream 2 draws from the same lease as stream 0.
    EXPECT_EQ(Take(*ledger, "PLANT-1", 2, 3), (std::vector<uint32_t>{0x100, 0x101, 0x102}));
    EXPECT_EQ(ledger->Find("PLANT-1")->Remaining, 1u);
    EXPECT_EQ(Take(*ledger, "PLANT-1", 0, 3), (std::vector<uint32_t>{0x103}));
    EXPECT_EQ(Refusal(*ledger, "PLANT-1"), "plant series PLANT-1: no leased numbers left");
    EXPECT_EQ(ledger->AddLease("PLANT-1", 0x200, 0x201), std::nullopt);
    auto restarted = Open();
    // The first lease is used up, so after the restart the series continues at the second lease.
    EXPECT_EQ(restarted->Admit(plant, false).Message, "series PLANT-1: next 0x00000200");
    EXPECT_EQ(Take(*restarted, "PLANT-1", 0, 3), (std::vector<uint32_t>{0x200, 0x201}));
    // Leases are only for plant series; LOCAL does not exist as one.
    EXPECT_EQ(restarted->AddLease("LOCAL", 1, 2), "no plant series LOCAL");
}

// A name as a job's file may give it: spaces, signs the journal escapes.
const std::string kShared = "工位 1 #2,%*.PBK";

// Two programs of one station (the window and a command line) on one
// ledger, taking numbers at the same time.
TEST_F(LedgerFolder, TwoProgramsNeverTakeOneNumber) {
    {
        // The series is defined once before the threads start, so both programs admit an existing
        // series.
        auto ledger = Open();
        ASSERT_TRUE(ledger->Admit(Numbers(kShared, {1}), false).Ok);
    }
    // Each thread writes only its own vector.
    std::vector<uint32_t> got[2];
    std::vector<std::thread> programs;
    for (int p = 0; p < 2; ++p)
        programs.emplace_back([&, p] {
            ledger::Ledger ledger;
            ASSERT_EQ(ledger.Open(dir.folder()), std::nullopt);
            ASSERT_TRUE(ledger.Admit(Numbers(kShared, {1}), false).Ok);
            for (int i = 0; i < 60; ++i) {
                // i % 3 runs 0, 1, 2, so over 60 rounds each program takes 1, 2 and 3 numbers 20
                // times each: 120 numbers per program, 240 in all.
                const auto taken = Take(ledger, kShared, i % 4, 1 + i % 3);
                got[p].insert(got[p].end(), taken.begin(), taken.end());
                if (!taken.empty()) ledger.NoteUsed(NumberValue(kShared, taken.front()), "", true);
            }
        });
    for (auto& program : programs) program.join();
    std::set<uint32_t> all(got[0].begin(), got[0].end());
    all.insert(got[1].begin(), got[1].end());
    EXPECT_EQ(all.size(), got[0].size() + got[1].size());
    EXPECT_EQ(got[0].size() + got[1].size(), 2u * (20 * 1 + 20 * 2 + 20 * 3));
    // The numbers start at 1, so if there are no gaps the largest number equals the count.
    EXPECT_EQ(*all.rbegin(), all.size()) << "no gaps either: each program read the other's lines first";
}

TEST_F(LedgerFolder, ATornLastLineIsCutAndNothingBeforeItRepeats) {
    {
        auto ledger = Open();
        ASSERT_TRUE(ledger->Admit(Numbers("JOB", {0x1000}), false).Ok);
        // Five numbers, 0x1000 to 0x1004, so the intact journal has Next 0x1005.
        ASSERT_EQ(Take(*ledger, "JOB", 0, 5).size(), 5u);
    }
    const std::string whole = Journal();
    const struct {
        const char* what;
        std::string tail;
    } tails[] = {
        {"no line end", "R JOB 0 N 1 8001ff0 9000-90"},
        {"a bad check", "R JOB 0 N 1 8001ff0 9000-9000 *00000000\n"},
    };
    for (const auto& t : tails) {
        SCOPED_TRACE(t.what);
        WriteJournal(whole + t.tail);
        auto ledger = Open();
        // Reading alone leaves it; the first write cuts it.
        EXPECT_EQ(ledger->Find("JOB")->Next, 0x1005u);
        EXPECT_EQ(Take(*ledger, "JOB", 0, 1), std::vector<uint32_t>{0x1005});
        // After the first write the torn tail is gone from the file.
        EXPECT_EQ(Journal().find(t.tail), std::string::npos);
        // Starts-with check: the intact part of the journal is kept byte for byte.
        EXPECT_EQ(Journal().rfind(whole, 0), 0u);
        const auto notes = ledger->TakeNotes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find("cut a torn last line"), std::string::npos) << notes[0];
    }
}

TEST_F(LedgerFolder, ADamagedLineInTheMiddleStillKeepsItsNumbersTaken) {
    {
        auto ledger = Open();
        ASSERT_TRUE(ledger->Admit(Numbers("JOB", {0x1000}), false).Ok);
        // Three reservations: 0x1000 to 0x1002, 0x1003, and 0x1004 to 0x1005.
        ASSERT_EQ(Take(*ledger, "JOB", 0, 3).size(), 3u);
        ASSERT_EQ(Take(*ledger, "JOB", 0, 1).size(), 1u);
        ASSERT_EQ(Take(*ledger, "JOB", 0, 2).size(), 2u);
    }
    // Both checks spoiled: the reservation of 0x1000..0x1002 and the
    // definition (so the series' first number is lost too).
    std::string text = Journal();
    for (const char* line : {"R JOB 0 N 1 8001ff0 1000-1002 *", "S JOB "}) {
        const size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        // The character before the line end is the last hex digit of the check. A '0' becomes '1'
        // and anything else becomes '0', so the check always changes.
        const size_t check = text.find('\n', at) - 1;
        text[check] = text[check] == '0' ? '1' : '0';
    }
    WriteJournal(text);
    auto ledger = Open();
    const auto notes = ledger->TakeNotes();
    // One note for each damaged line.
    EXPECT_EQ(notes.size(), 2u);
    const auto admitted = ledger->Admit(Numbers("JOB", {0x1000}), false);
    EXPECT_FALSE(admitted.Ok);
    // The damaged reservation's numbers still count as taken, so 0x1000 is refused.
    EXPECT_EQ(admitted.Message, "serial number 0x00001000 of series JOB is already taken");
    ASSERT_TRUE(ledger->Admit(Numbers("JOB", {0x0FFF}), false).Ok);
    // From 0x0FFF the stream jumps over 0x1000 to 0x1005, the damaged and the intact reservations
    // alike.
    EXPECT_EQ(Take(*ledger, "JOB", 0, 2), (std::vector<uint32_t>{0x0FFF, 0x1006}));
}

TEST_F(LedgerFolder, AFileThatIsNotALedgerIsLeftAlone) {
    for (const std::string text :
         {"name,value\nsomething,else\n", "notes without a line end", "rombex-serial-ledger 1 *00000000\n"}) {
        SCOPED_TRACE(text);
        WriteJournal(text);
        ledger::Ledger ledger;
        const auto error = ledger.Open(dir.folder());
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find("not a serial ledger"), std::string::npos) << *error;
        EXPECT_FALSE(ledger.IsOpen());
        // A refused file keeps its bytes.
        EXPECT_EQ(Journal(), text);
    }
    // A newer program's ledger is not written to by this one.
    const std::string newer = ledger::journal::Seal("rombex-serial-ledger 2") + ledger::journal::Seal("X LINE-A 7");
    WriteJournal(newer);
    ledger::Ledger refused;
    const auto error = refused.Open(dir.folder());
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("written by a newer program (version 2)"), std::string::npos) << *error;
    // A journal from a newer version is refused and kept as it is, even though its lines are
    // sealed correctly.
    EXPECT_EQ(Journal(), newer);

    // A first line torn as it was written is the ledger's own: cut, begun anew.
    WriteJournal("rombex-serial-led");
    auto ledger = Open();
    EXPECT_TRUE(ledger->IsOpen());
    EXPECT_EQ(Journal(), "rombex-serial-ledger 1 *7bb7b624\n");
}

}  // namespace
