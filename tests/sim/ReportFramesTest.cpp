// The report frames a unit sends while it programs a chip by itself, byte
// for byte on the wire, and what the front-end's report handler makes of a
// whole run (including one whose header sums were spoiled by a fault).
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "SimTestPackets.h"
#include "protocol/ProductionReport.h"
#include "sim/Packets.h"
#include "sim/Unit.h"
#include "support/FixedClock.h"
#include "support/ControlEvents.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

using simtest::Bytes;

// Default-constructed device times, shared by every unit in this file.
sim::DeviceTimes kNoTimes;

TEST(ReportFrames, WireBytesOfEachStep) {
    struct Case {
        uint8_t step, result;
        uint16_t position, size;
        Bytes wire;  // between the opening delimiter and the closing one
    };
    // Worked out by hand from the layout: header bytes 0..7 adding up to 0,
    // the packet checksum over them, little-endian, and the byte stuffing.
    const Case cases[] = {
        {0x10, 0x06, 0, 0, {0xA5, 0x10, 0x06, 0x00, 0x00, 0x00, 0x00, 0x45, 0xB8, 0x50}},
        {0x20, 0x06, 0, 0, {0xA5, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x35, 0xD3, 0x3F}},
        {0x30, 0x06, 0, 0, {0xA5, 0x30, 0x06, 0x00, 0x00, 0x00, 0x00, 0x25, 0xCA, 0x1A}},
        {0x40, 0x06, 0, 4, {0xA5, 0x40, 0x06, 0x00, 0x00, 0x04, 0x00, 0x11, 0xE5, 0x75}},
        {0x40, 0x06, 3, 4, {0xA5, 0x40, 0x06, 0x03, 0x00, 0x04, 0x00, 0x0E, 0x27, 0x01}},
        {0x40, 0x06, 0x0102, 0x0400, {0xA5, 0x40, 0x06, 0x02, 0x01, 0x00, 0x04, 0x0E, 0xF9, 0x75}},
        {0x50, 0x06, 0, 1, {0xA5, 0x50, 0x06, 0x00, 0x00, 0x01, 0x00, 0x04, 0xF1, 0x75}},
        {0x70, 0x06, 0, 0, {0xA5, 0x70, 0x06, 0x00, 0x00, 0x00, 0x00, 0xE5, 0x0B, 0x1A}},
        {0x80, 0x06, 0, 0, {0xA5, 0x80, 0x06, 0x00, 0x00, 0x00, 0x00, 0xD5, 0x23, 0x75}},
        {0xA0, 0x06, 0, 0, {0xA5, 0xA0, 0x06, 0x00, 0x00, 0x00, 0x00, 0xB5, 0x51, 0x3F}},
        {0xF0, 0x06, 0, 0, {0xA5, 0xF0, 0x06, 0x00, 0x00, 0x00, 0x00, 0x65, 0x89, 0x1A}},
        {0xF0, 0x1E, 0, 0, {0xA5, 0xF0, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x4D, 0xBA, 0x75}},
        {0xF0, 0x15, 0, 0, {0xA5, 0xF0, 0x15, 0x00, 0x00, 0x00, 0x00, 0x56, 0xD4, 0x20}},
        {0xF0, 0x45, 0, 0, {0xA5, 0xF0, 0x45, 0x00, 0x00, 0x00, 0x00, 0x26, 0xB4, 0x6A}},
        // A balancing byte of 0xDB and a checksum byte of 0xC0 travel escaped.
        {0x40, 0x06, 42, 16, {0xA5, 0x40, 0x06, 0x2A, 0x00, 0x10, 0x00, 0xDB, 0xDD, 0xAC, 0x67}},
        {0x40, 0x06, 157, 16, {0xA5, 0x40, 0x06, 0x9D, 0x00, 0x10, 0x00, 0x68, 0xDB, 0xDC, 0x36}},
    };
    // Each case is framed as the opening delimiter, the listed bytes, the closing delimiter and
    // five 0xFF bytes, which is the same tail the port tests read. A failure prints the step and
    // result in hex.
    for (const Case& c : cases) {
        Bytes expected{0xC0};
        expected.insert(expected.end(), c.wire.begin(), c.wire.end());
        expected.insert(expected.end(), {0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        EXPECT_EQ(sim::FrameBytes(sim::ReportPacket(c.step, c.result, c.position, c.size)), expected)
            << std::hex << "step 0x" << int{c.step} << " result 0x" << int{c.result} << " position " << c.position;
    }
}

// Byte i is i*7 modulo 256, so the blocks differ from each other and from erased 0xFF.
Bytes Image(size_t bytes) {
    Bytes image(bytes);
    for (size_t i = 0; i < bytes; ++i) image[i] = static_cast<uint8_t>(i * 7);
    return image;
}

// The report fields of a run, in the order sent.
struct Fields {
    // Step and result come from packet bytes 1 and 2. Position and size are little-endian words at
    // bytes 3..4 and 5..6.
    int step, result, position, size;
    bool operator==(const Fields&) const = default;
};

// Every emission must be exactly kPacketOverhead bytes, which is a report with no data. Any other
// emission is flagged as a failure and left out, so the two lists can still be compared.
std::vector<Fields> FieldsOf(const std::vector<sim::Emission>& out) {
    std::vector<Fields> fields;
    for (const auto& e : out) {
        const Bytes& p = e.bytes;
        EXPECT_EQ(p.size(), sim::kPacketOverhead);
        if (p.size() != sim::kPacketOverhead) continue;
        fields.push_back({p[1], p[2], p[3] | (p[4] << 8), p[5] | (p[6] << 8)});
    }
    return fields;
}

TEST(ReportFrames, RunsOfTheUnitReportEveryStepWithPositions) {
    struct Case {
        const char* name;
        sim::ChipKind chip;
        uint8_t protectByte;
        uint8_t blankFlags;
        const char* fault;  // for the unit's own run, or nullptr
        std::vector<Fields> reports;
    };
    // The full chip adds step 0x30 before the blocks and step 0xA0 after 0x70, alongside protect
    // byte 0x10. Blank flag 1 on a full chip ends after step 0x20 with final result 0x15. The
    // fault makes the final report carry 0x1E right after step 0x10.
    const Case cases[] = {
        {"blank chip, 16 KB in four blocks",
         sim::ChipKind::Blank,
         0,
         0,
         nullptr,
         {{0x10, 6, 0, 0},
          {0x20, 6, 0, 0},
          {0x40, 6, 0, 4},
          {0x40, 6, 1, 4},
          {0x40, 6, 2, 4},
          {0x40, 6, 3, 4},
          {0x70, 6, 0, 0},
          {0xF0, 6, 0, 0}}},
        {"full chip erased, read protection written",
         sim::ChipKind::Full,
         0x10,
         0,
         nullptr,
         {{0x10, 6, 0, 0},
          {0x20, 6, 0, 0},
          {0x30, 6, 0, 0},
          {0x40, 6, 0, 4},
          {0x40, 6, 1, 4},
          {0x40, 6, 2, 4},
          {0x40, 6, 3, 4},
          {0x70, 6, 0, 0},
          {0xA0, 6, 0, 0},
          {0xF0, 6, 0, 0}}},
        {"not blank and told to stop",
         sim::ChipKind::Full,
         0,
         1,
         nullptr,
         {{0x10, 6, 0, 0}, {0x20, 6, 0, 0}, {0xF0, 0x15, 0, 0}}},
        {"read protection not set", sim::ChipKind::Blank, 0, 0, "code=0x1E", {{0x10, 6, 0, 0}, {0xF0, 0x1E, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh unit is made for each case, so faults and counts from one case do not reach the
        // next.
        sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
        simtest::BlockFields f;
        f.header.protectByte = c.protectByte;
        f.header.blankFlags = c.blankFlags;
        // Downloads a 16 KB image, which gives four 4 KB block reports with positions 0..3 and
        // size 4.
        simtest::Download(unit, f, Image(16 * 1024));
        // The fault is added after the download, so only the chip run it starts is affected.
        if (c.fault) {
            std::string why;
            unit.AddFault(*sim::ParseFault(c.fault, "auto", why));
        }
        // Removing and then inserting the chip is what starts the run, and InsertChip returns the
        // run's emissions.
        unit.RemoveChip();
        EXPECT_EQ(FieldsOf(unit.InsertChip(c.chip)), c.reports);
    }
}

// The front-end's report handler with four channels, fed the unit's packets.
struct FrontEnd {
    testing_support::TempDir dir;
    testing_support::ControlEvents events;
    // The memo, the clock and the reports all belong to events, so they reflect what the handler
    // did.
    kit::Memo& memo = events.memo;
    // This is channel number 2. The test reads its counters and gauge at index 1.
    std::unique_ptr<protocol::Channel> channel =
        std::make_unique<protocol::Channel>(protocol::ChannelNumber(2), nullptr);
    protocol::ProductionCounters counters;
    // Binds the handler to the events, the clock, the counters, a temporary folder and the log
    // text.
    protocol::ReportContext context{events, events.clock, counters, dir.folder(), [this] { return events.LogText(); }};
    std::vector<protocol::ReportFrame>& seen = events.reports;

    void Take(const std::vector<sim::Emission>& out) {
        // Each emission's bytes go to HandleReport in the order they were sent.
        for (const auto& e : out) protocol::HandleReport(context, *channel, e.bytes);
    }
};

TEST(ReportFrames, FrontEndCountsTheUnitsChipsAndIgnoresSpoiledHeaders) {
    sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
    // Uses the default block fields: 16 KB, no protection and no blank stop.
    simtest::Download(unit, {}, Image(16 * 1024));
    FrontEnd front;

    unit.RemoveChip();
    front.Take(unit.InsertChip(sim::ChipKind::Blank));
    EXPECT_EQ(front.counters.GoodCount[1], 1u);
    EXPECT_EQ(front.seen.size(), 8u);
    ASSERT_FALSE(front.memo.lines().empty());
    // The time comes from the fixed clock, so the line can be matched exactly.
    EXPECT_EQ(front.memo.lines().back(), "> 14:03:59 Channel 2 : Progrmming Completed : Successed!");
    // The last report leaves the channel's gauge full.
    EXPECT_EQ(front.events.gauges[1].progress(), front.events.gauges[1].maxValue());

    // Every report of the next run has a spoiled header sum: the unit
    // programs the chip, the front-end hears nothing of it.
    std::string why;
    unit.AddFault(*sim::ParseFault("badsum", "auto", why));
    unit.RemoveChip();
    // The unit still runs all eight steps and counts the chip as good.
    const auto spoiled = unit.InsertChip(sim::ChipKind::Blank);
    ASSERT_EQ(spoiled.size(), 8u);
    const size_t lines = front.memo.lines().size();
    front.Take(spoiled);
    // For frames whose header sum fails, the handler adds no line, no report and no count. The
    // unit's own good count still reaches 2.
    EXPECT_EQ(front.memo.lines().size(), lines);
    EXPECT_EQ(front.seen.size(), 8u);
    EXPECT_EQ(front.counters.TotalGood + front.counters.TotalFail, 1u);
    EXPECT_EQ(unit.Status().good, 2u);

    // Badsum is cleared first; otherwise the third run would also be spoiled and unheard.
    unit.ClearFaults();
    unit.AddFault(*sim::ParseFault("code=0x2C", "auto", why));
    unit.RemoveChip();
    front.Take(unit.InsertChip(sim::ChipKind::Blank));
    EXPECT_EQ(front.counters.FailCount[1], 1u);
    // The failure line carries the fault's result code.
    EXPECT_EQ(front.memo.lines().back(), "> 14:03:59 Channel 2 : Progrmming Completed : Failed : Error=0x2C!");
    ASSERT_FALSE(front.seen.empty());
    EXPECT_EQ(front.seen.back().Step, protocol::kReportFinal);
    EXPECT_EQ(front.seen.back().Result, 0x2C);
}

}  // namespace
