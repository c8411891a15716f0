// The units' production reports: hand-made report frames through the
// report handler, and the production log file of every 500th chip.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "kit/LogSpill.h"
#include "protocol/ProductionReport.h"
#include "support/ControlEvents.h"
#include "support/TempDir.h"

namespace {

using protocol::ChannelNumber;

// A report packet: code, step, result, position, size, data length; byte 7
// makes the header add up to 0 unless told otherwise.
std::vector<uint8_t> Report(uint8_t step, uint8_t result = 0, uint16_t position = 0, uint16_t size = 0,
                            bool goodSum = true) {
    // The ten bytes are an eight-byte header followed by two data bytes. The header holds code
    // 0x5A, the step, the result, the position and size as little-endian pairs, and a sum byte.
    std::vector<uint8_t> p = {0x5A,
                              step,
                              result,
                              static_cast<uint8_t>(position),
                              static_cast<uint8_t>(position >> 8),
                              static_cast<uint8_t>(size),
                              static_cast<uint8_t>(size >> 8),
                              0,
                              0x12,
                              0x34};
    // Byte 7 is the two's complement of the first seven bytes' sum, so all eight add up to 0 mod
    // 256. For Report(0x10) the sum is 0x5A + 0x10 = 0x6A and byte 7 is 0x96. With goodSum false
    // the byte is one higher, leaving a header sum of 1.
    uint8_t sum = 0;
    for (size_t i = 0; i < 7; ++i) sum = static_cast<uint8_t>(sum + p[i]);
    p[7] = static_cast<uint8_t>(-sum + (goodSum ? 0 : 1));
    return p;
}

// The references only rename parts of the one ControlEvents, so the test reads the same memo,
// gauges and clock that the context was given.
struct ReportFixture {
    testing_support::TempDir dir;
    testing_support::ControlEvents events;
    testing_support::ScriptedUi& ui = events.ui;
    testing_support::FixedClock& clock = events.clock;
    kit::Memo& memo = events.memo;
    std::array<kit::Gauge, 4>& gauges = events.gauges;
    std::vector<std::unique_ptr<protocol::Channel>> channels;
    protocol::ProductionCounters counters;
    // The context is declared after dir, events and counters, so those members are already
    // constructed when it binds to them. The lambda hands over the whole log text at the moment it
    // is asked, not a copy taken now.
    protocol::ReportContext context{events, clock, counters, dir.folder(), [this] { return events.LogText(); }};

    ReportFixture() {
        // Channels 1 to 4 are stored in order, which Channel(n) relies on.
        for (int n = 1; n <= 4; ++n) channels.push_back(std::make_unique<protocol::Channel>(ChannelNumber(n), nullptr));
    }
    // The index is one-based, and at() throws for 0 or 5 rather than reading past the vector.
    protocol::Channel& Channel(int n) { return *channels.at(n - 1); }
    // This goes through the overload that takes the packet directly; TheReplyInThePacketBuffer
    // covers the one that reads the channel's link buffer.
    void Send(int n, const std::vector<uint8_t>& packet) { protocol::HandleReport(context, Channel(n), packet); }
    // Log lines from index `from` on.
    std::vector<std::string> LinesFrom(size_t from) const {
        // This lets a test check only the lines a later report added, for example from index 3
        // once one final report has logged its three lines.
        return {memo.lines().begin() + static_cast<std::ptrdiff_t>(from), memo.lines().end()};
    }
};

// Each non-final step maps to a log text and a gauge position. Step 0x10 gives a fixed 5/100 and
// the plain steps give 50/100. Steps 0x40 and 0x50 give position + 2 over the reported size, so
// position 0x0102 of 0x0400 shows 0x0104/0x0400. Only position 0 of a programming step logs its
// line, and position 3 of size 4 gives 5, past the maximum.
TEST(ProductionReport, StepsLogTheirTextAndMoveTheGauge) {
    struct Case {
        int channel;
        std::vector<uint8_t> packet;
        const char* line;  // nullptr: nothing logged
        int progress, maximum;
    };
    const Case cases[] = {
        {1, Report(0x10), "> 14:03:59 Channel 1 : Initial Programming Interface ....", 5, 100},
        {2, Report(0x10), "> 14:03:59 Channel 2 : Start Auto-Programming....", 5, 100},
        {4, Report(0x10), "> 14:03:59 Channel 4 : Start Auto-Programming....", 5, 100},
        {1, Report(0x20), "> 14:03:59 Channel 1 : Chip Blank Checking....", 50, 100},
        {3, Report(0x30), "> 14:03:59 Channel 3 : Do Chip Erasing....", 50, 100},
        {1, Report(0x40, 0, 0, 64), "> 14:03:59 Channel 1 : Do Main Flash Programming....", 2, 64},
        {1, Report(0x40, 0, 1, 64), nullptr, 3, 64},
        {1, Report(0x40, 0, 0x0102, 0x0400), nullptr, 0x0104, 0x0400},
        {2, Report(0x50, 0, 0, 4), "> 14:03:59 Channel 2 : Do EEP Data Programming....", 2, 4},
        {2, Report(0x50, 0, 3, 4), nullptr, 5, 4},
        {1, Report(0x70), "> 14:03:59 Channel 1 : Do Main Flash Verification....", 50, 100},
        {4, Report(0x80), "> 14:03:59 Channel 4 : Do EEP Data Verification....", 50, 100},
        {1, Report(0xA0), "> 14:03:59 Channel 1 : Do Chip Option Byte Programming....", 50, 100},
        // An unlisted step: an empty message, the gauge as it was.
        {1, Report(0x60, 0, 9, 9), "> 14:03:59 ", 33, 77},
        // A header that does not add up, or a frame too short to have one: ignored.
        {1, Report(0x20, 0, 0, 0, false), nullptr, 33, 77},
        {1, {0x00, 0x20, 0x00}, nullptr, 33, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step 0x" << std::hex << int(c.packet.at(1)) << " channel " << c.channel);
        // A fresh fixture per case, so no line, counter or colour left by one case can satisfy the
        // next.
        ReportFixture f;
        kit::Gauge& gauge = f.gauges[c.channel - 1];
        // Where the channel stood, and its gauge showing it.
        f.Channel(c.channel).Progress = {33, 77, true};
        gauge.setMaxValue(77);
        gauge.setProgress(33);
        gauge.setForeColour(kit::kRed);
        f.Send(c.channel, c.packet);
        // A null line means the log must stay empty. The unlisted step still logs its time prefix,
        // with no text after it.
        EXPECT_EQ(f.memo.lines(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
        EXPECT_EQ(gauge.progress(), c.progress);
        EXPECT_EQ(gauge.maxValue(), c.maximum);
        // Only the start of a chip turns a red gauge blue again.
        EXPECT_EQ(gauge.foreColour(), c.packet.at(1) == 0x10 && c.line ? kit::kBlue : kit::kRed);
        // None of these steps is a final report, so neither total may move.
        EXPECT_EQ(f.counters.TotalGood + f.counters.TotalFail, 0u);
    }
}

// Step 0xF0 is the final report. Result 6 counts a good chip, and each other result used here
// counts a failure. Each report logs three lines: the channel's own OK/NG counts, the totals
// across all channels, then the outcome.
TEST(ProductionReport, FinalReportsCountAndLogInOrder) {
    ReportFixture f;
    protocol::Channel& two = f.Channel(2);
    // The operation fields are set beforehand to show that the final report neither finishes nor
    // resets the channel's operation.
    two.Op.ChannelState = 25;
    two.Op.ChannelBusy = true;
    two.Op.TimeoutTicks = 77;
    // On success the gauge is filled to the channel's stored maximum, 64 here.
    two.Progress.Maximum = 64;
    f.Send(2, Report(0xF0, 6));
    EXPECT_EQ(f.LinesFrom(0),
              (std::vector<std::string>{"> 14:03:59 Channel 2 : OK=1, NG=0.", "Total OK Number is : 1, NG is 0",
                                        "> 14:03:59 Channel 2 : Progrmming Completed : Successed!"}));
    EXPECT_EQ(f.gauges[1].progress(), 64);
    EXPECT_EQ(f.gauges[1].foreColour(), kit::kBlue);
    // The report leaves the channel's operation alone.
    EXPECT_EQ(two.Op.ChannelState, 25);
    EXPECT_TRUE(two.Op.ChannelBusy);
    EXPECT_EQ(two.Op.TimeoutTicks, 77);

    // A good chip on another channel: its own counts start at OK=1, while the total goes to 2.
    f.Send(1, Report(0xF0, 6));
    EXPECT_EQ(f.LinesFrom(3),
              (std::vector<std::string>{"> 14:03:59 Channel 1 : OK=1, NG=0.", "Total OK Number is : 2, NG is 0",
                                        "> 14:03:59 Channel 1 : Progrmming Completed : Successed !"}));

    // Result 0x1E has its own message. It counts as NG for channel 1 and turns that channel's
    // gauge red.
    f.Send(1, Report(0xF0, 0x1E));
    EXPECT_EQ(f.LinesFrom(6),
              (std::vector<std::string>{"> 14:03:59 Channel 1 : OK=1, NG=1.", "Total OK Number is : 2, NG is 1",
                                        "> 14:03:59 Channel 1 : Progrmming Completed : Error：芯片未设定读保护！"}));
    EXPECT_EQ(f.gauges[0].foreColour(), kit::kRed);

    // Results without their own text, 0xAB here and 0x07 below, fall back to a generic failure
    // that shows the code as two hex digits.
    f.Send(3, Report(0xF0, 0xAB));
    EXPECT_EQ(f.LinesFrom(9),
              (std::vector<std::string>{"> 14:03:59 Channel 3 : OK=0, NG=1.", "Total OK Number is : 2, NG is 2",
                                        "> 14:03:59 Channel 3 : Progrmming Completed : Failed : Error=0xAB!"}));
    f.Send(3, Report(0xF0, 0x07));
    EXPECT_EQ(f.memo.lines().back(), "> 14:03:59 Channel 3 : Progrmming Completed : Failed : Error=0x07!");

    // After five final reports, channel 1 has one good and one bad chip, channel 2 one good, and
    // channel 3 two bad. ReportCount counts every final report, good or bad.
    EXPECT_EQ(f.counters.GoodCount, (std::array<uint32_t, 4>{1, 1, 0, 0}));
    EXPECT_EQ(f.counters.FailCount, (std::array<uint32_t, 4>{1, 0, 2, 0}));
    EXPECT_EQ(f.counters.TotalGood, 2u);
    EXPECT_EQ(f.counters.TotalFail, 3u);
    EXPECT_EQ(f.counters.ReportCount, 5u);
    // A bad header sum on a final report counts nothing.
    f.Send(4, Report(0xF0, 6, 0, 0, false));
    EXPECT_EQ(f.counters.TotalGood, 2u);
}

// The one-argument overload takes the report from the channel's link buffer, reading up to
// ReplyLength bytes.
TEST(ProductionReport, TheReplyInThePacketBuffer) {
    ReportFixture f;
    protocol::Channel& one = f.Channel(1);
    const std::vector<uint8_t> packet = Report(0xF0, 6);
    std::copy(packet.begin(), packet.end(), one.Link.PacketBuffer.get());
    one.Link.ReplyLength = static_cast<uint16_t>(packet.size());
    protocol::HandleReport(f.context, one);
    EXPECT_EQ(f.counters.GoodCount[0], 1u);
    // A reply shorter than a report header is no report.
    one.Link.ReplyLength = 7;
    protocol::HandleReport(f.context, one);
    EXPECT_EQ(f.counters.GoodCount[0], 1u);
}

TEST(ProductionReport, The500thFinalReportWritesTheProductionLog) {
    ReportFixture f;
    f.clock.date = "2024/05/17";
    // Starting at 498 puts the next final report at 499 and the one after at 500.
    f.counters.ReportCount = 498;
    // The name is built from the clock's date and time, with the date's slashes and the time's
    // colons turned into underscores.
    const auto file = f.dir.path() / "DIVa_2024_05_17_14_03_59.log";
    EXPECT_EQ(protocol::ProductionLogName(f.clock), "DIVa_2024_05_17_14_03_59.log");

    f.Send(1, Report(0xF0, 6));  // the 499th
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(f.counters.ReportCount, 499u);

    // The 500th report writes the file and sets the counter back to 0, even though result 3 is a
    // failed chip.
    f.Send(2, Report(0xF0, 3));  // the 500th
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(f.counters.ReportCount, 0u);
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string expected;
    // Every line up to the totals; the chip's own line follows the file.
    for (size_t i = 0; i + 1 < f.memo.lines().size(); ++i) expected += f.memo.lines()[i] + "\n";
    // The file therefore holds the first chip's three lines plus the second chip's OK/NG and
    // totals lines.
    EXPECT_EQ(text.str(), expected);
    EXPECT_EQ(f.memo.lines().size(), 6u);  // the log itself is kept
    EXPECT_TRUE(f.ui.shown.empty());

    // The next 500 in the same second: a file of its own, the first kept whole.
    f.counters.ReportCount = 499;
    f.Send(3, Report(0xF0, 6));
    const auto second = f.dir.path() / "DIVa_2024_05_17_14_03_59-2.log";
    ASSERT_TRUE(std::filesystem::exists(second));
    // The second file is larger because the log grew by three more lines before it was written.
    EXPECT_GT(std::filesystem::file_size(second), std::filesystem::file_size(file));
    std::ifstream again(file, std::ios::binary);
    std::stringstream kept;
    kept << again.rdbuf();
    EXPECT_EQ(kept.str(), expected);
    EXPECT_TRUE(f.ui.shown.empty());
}

TEST(ProductionReport, TheProductionLogHasTheLinesThatLeftMemory) {
    ReportFixture f;
    // The memo keeps 10 lines in memory and moves older ones to the spill file, so after 100
    // appends its first line is past 0.
    f.memo.setSpill(10, std::make_shared<kit::LogSpill>((f.dir.path() / "spill.tmp").string()));
    for (int i = 0; i < 100; ++i) f.memo.append("line " + std::to_string(i));
    ASSERT_GT(f.memo.firstLine(), 0u);
    f.counters.ReportCount = 499;
    f.Send(1, Report(0xF0, 6));  // the 500th
    // The file is opened under the same name the handler builds from the fixed clock.
    std::ifstream in(f.dir.path() / protocol::ProductionLogName(f.clock), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_GT(lines.size(), 100u);  // every line, then the report's
    // The first 100 lines come back from the spill, in order, before anything the report added.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(lines[i], "line " + std::to_string(i));
    // rfind at position 0 is a starts-with test. It shows the file ends at the totals line, before
    // the completion line.
    EXPECT_EQ(lines.back().rfind("Total OK Number is", 0), 0u);
}

TEST(ProductionReport, AFailedWriteIsReportedAndProductionGoesOn) {
    ReportFixture f;
    // A folder that does not exist, given with a trailing separator, so the write fails.
    f.context.ProgramFolder = (f.dir.path() / "missing" / "").string();
    f.counters.ReportCount = 499;
    f.Send(1, Report(0xF0, 6));
    // Exactly one error box is shown, and it names the file the handler tried to write.
    ASSERT_EQ(f.ui.texts("error").size(), 1u);
    EXPECT_NE(f.ui.texts("error")[0].find("DIVa_2024_05_17_14_03_59.log"), std::string::npos);
    // The failure is logged as the third line, after the OK/NG and totals lines and before the
    // completion line.
    EXPECT_NE(f.memo.lines().at(2).find("Cannot write production log"), std::string::npos);
    EXPECT_EQ(f.memo.lines().back(), "> 14:03:59 Channel 1 : Progrmming Completed : Successed !");
    // The counter resets although nothing was written, and the next report is still handled as
    // usual.
    EXPECT_EQ(f.counters.ReportCount, 0u);
    f.Send(1, Report(0x10));
    EXPECT_EQ(f.memo.lines().back(), "> 14:03:59 Channel 1 : Initial Programming Interface ....");
}

}  // namespace
