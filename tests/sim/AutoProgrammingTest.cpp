// Report frames and the unit programming a chip by itself after a download.
#include <gtest/gtest.h>

#include "SimTestPackets.h"
#include "sim/Packets.h"

namespace {

using simtest::Bytes;

// Shared by the tests that do not pass real device times.
sim::DeviceTimes kNoTimes;

// The first eight bytes sum to zero modulo 256. For example 0xA5 + 0x40 + 0x06 + 0x03 + 0x10 +
// 0x02 = 256, so the eighth byte 0x02 balances the rest. The framed form adds delimiters and
// trailing 0xFF bytes.
TEST(ReportFrame, HeaderSumsToZeroAndFrameIsByteExact) {
    const Bytes p = sim::ReportPacket(0x40, 0x06, 3, 16);
    EXPECT_EQ(p, (Bytes{0xA5, 0x40, 0x06, 0x03, 0x00, 0x10, 0x00, 0x02, 0x2E, 0x01}));
    EXPECT_EQ(sim::FrameBytes(p), (Bytes{0xC0, 0xA5, 0x40, 0x06, 0x03, 0x00, 0x10, 0x00, 0x02, 0x2E, 0x01, 0xC0, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFF}));
    // A balancing byte of 0xC0 or 0xDB travels escaped and still sums to 0.
    const Bytes q = sim::ReportPacket(0xF0, 0x1E, 0, 0x22);
    uint8_t sum = 0;
    // The uint8_t cast wraps the running sum modulo 256.
    for (size_t i = 0; i < 8; ++i) sum = static_cast<uint8_t>(sum + q[i]);
    EXPECT_EQ(sum, 0);
}

TEST(ReportFrame, ReportsLeaveTheLineQuietLongerThanTheReadInterval) {
    // The front-end's read returns after 5 ms without a byte, and it handles
    // one frame per delivery: reports sent back to back would be lost.
    constexpr auto kReadInterval = std::chrono::milliseconds(5);
    // One unit gets a full download and has its chip taken out and put back. The other is sent a
    // header padded with 0x5A to 64 + 528 bytes. Both give runs of several frames.
    sim::Unit run(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
    simtest::Download(run, {}, Bytes(16 * 1024, 0x42));
    run.RemoveChip();
    sim::Unit otp(1, "Rombex200ZOZ", "V2.14", kNoTimes, false);
    Bytes data = simtest::Header();
    data.resize(64 + 528, 0x5A);
    const std::vector<sim::Emission> cases[] = {
        run.InsertChip(sim::ChipKind::Full),
        simtest::Send(otp, simtest::Packet(0x99, 0x5000, data)),
    };
    for (const auto& out : cases) {
        // At least five emissions, so several gaps are checked, not just one.
        ASSERT_GE(out.size(), 5u);
        // Each gap must be strictly longer than 5 ms, or two frames would share one delivery.
        for (size_t i = 1; i < out.size(); ++i) EXPECT_GT(out[i].after - out[i - 1].after, kReadInterval) << i;
    }
}

struct Report {
    int step;
    int result;
    int position;
    int size;
};

// Checks each emission is a packet with a zero-sum header. It then reads step and result from
// bytes 1 and 2, and position and size as little-endian 16-bit values from bytes 3–4 and 5–6. The
// frame above would give step 0x40, result 6, position 3 and size 16.
std::vector<Report> Reports(const std::vector<sim::Emission>& out) {
    std::vector<Report> r;
    for (const auto& e : out) {
        EXPECT_EQ(e.kind, sim::Emission::Kind::Packet);
        const Bytes& p = e.bytes;
        uint8_t sum = 0;
        for (size_t i = 0; i < 8; ++i) sum = static_cast<uint8_t>(sum + p[i]);
        EXPECT_EQ(sum, 0);
        r.push_back({p[1], p[2], p[3] | (p[4] << 8), p[5] | (p[6] << 8)});
    }
    return r;
}

std::vector<int> Steps(const std::vector<Report>& reports) {
    std::vector<int> steps;
    for (const auto& r : reports) steps.push_back(r.step);
    return steps;
}

Bytes Image(size_t bytes) {
    Bytes image(bytes);
    // The XOR with i >> 8 makes each 256-byte page differ from the last, so misplaced blocks would
    // show.
    for (size_t i = 0; i < bytes; ++i) image[i] = static_cast<uint8_t>(i ^ (i >> 8));
    return image;
}

TEST(AutoProgramming, InsertedBlankChipIsProgrammedWithItsSerialNumber) {
    sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
    simtest::BlockFields f;
    f.serialOn = 0x0F;
    f.serialAddress = 0x1FF0;
    f.serialStart = 0x11223344;
    f.serialStep = 2;
    const Bytes image = Image(16 * 1024);
    simtest::Download(unit, f, image);
    EXPECT_EQ(unit.DownloadedImage(), image);

    unit.RemoveChip();
    const auto reports = Reports(unit.InsertChip(sim::ChipKind::Blank));
    // A blank chip gives four 0x40 reports; index 2 is the first and index 5 the last.
    EXPECT_EQ(Steps(reports), (std::vector<int>{0x10, 0x20, 0x40, 0x40, 0x40, 0x40, 0x70, 0xF0}));
    EXPECT_EQ(reports[2].position, 0);
    EXPECT_EQ(reports[5].position, 3);
    EXPECT_EQ(reports[5].size, 4);
    EXPECT_EQ(reports.back().result, 0x06);

    Bytes expected = image;
    const uint8_t serial[] = {0x11, 0x22, 0x33, 0x44};  // big-endian: bit 5 of the link flags
    std::copy(serial, serial + 4, expected.begin() + 0x1FF0);
    EXPECT_EQ(unit.Chip()->Flash(), expected);

    unit.RemoveChip();
    unit.InsertChip(sim::ChipKind::Blank);
    // The step of 2 makes the next number 0x11223346, whose low byte sits last at 0x1FF3.
    EXPECT_EQ(unit.Chip()->Flash()[0x1FF3], 0x46);  // the next chip has the next number
    // Both chips counted as good.
    EXPECT_EQ(unit.Status().good, 2u);
}

TEST(AutoProgramming, FullChipIsErasedAndProtectionWritten) {
    sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
    simtest::BlockFields f;
    f.header.protectByte = 0x10;
    f.optionFill = 0x00;
    simtest::Download(unit, f, Image(16 * 1024));
    unit.RemoveChip();
    const auto reports = Reports(unit.InsertChip(sim::ChipKind::Full));
    // Unlike a blank chip, a full one adds steps 0x30 and 0xA0 to the run.
    EXPECT_EQ(Steps(reports), (std::vector<int>{0x10, 0x20, 0x30, 0x40, 0x40, 0x40, 0x40, 0x70, 0xA0, 0xF0}));
    // Protect byte 0x10 leaves the chip read-protected, and an option fill of zero shows in the
    // first option byte.
    EXPECT_TRUE(unit.Chip()->ReadProtected());
    EXPECT_EQ(unit.Chip()->Options()[0], 0x00);
}

TEST(AutoProgramming, StopsOnANonBlankChipWhenTold) {
    sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
    simtest::BlockFields f;
    f.header.blankFlags = 1;
    simtest::Download(unit, f, Image(16 * 1024));
    unit.RemoveChip();
    const auto reports = Reports(unit.InsertChip(sim::ChipKind::Full));
    // With blankFlags set, the run ends after step 0x20 with result 0x15 and counts one failure.
    EXPECT_EQ(Steps(reports), (std::vector<int>{0x10, 0x20, 0xF0}));
    EXPECT_EQ(reports.back().result, 0x15);
    EXPECT_EQ(unit.Status().failed, 1u);
}

TEST(AutoProgramming, NeedsACompleteDownloadAndChipDetection) {
    sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
    std::vector<sim::Emission> out;
    // A non-empty string from PressStart is the refusal.
    EXPECT_NE(unit.PressStart(out), "");  // nothing downloaded
    simtest::BlockFields f;
    f.header.autoDetect = 0;
    simtest::Download(unit, f, Image(16 * 1024));
    unit.RemoveChip();
    EXPECT_TRUE(unit.InsertChip(sim::ChipKind::Blank).empty());  // detection off: waits for the start key
    EXPECT_EQ(unit.PressStart(out), "");
    EXPECT_EQ(Steps(Reports(out)).back(), 0xF0);
}

TEST(AutoProgramming, ErrorCodeFaultEndsTheRun) {
    sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
    simtest::Download(unit, {}, Image(16 * 1024));
    std::string why;
    // The parsed fault is dereferenced at once; the error code it names becomes the final report's
    // result.
    unit.AddFault(*sim::ParseFault("code=0x1E", "auto", why));
    unit.RemoveChip();
    const auto reports = Reports(unit.InsertChip(sim::ChipKind::Blank));
    EXPECT_EQ(Steps(reports), (std::vector<int>{0x10, 0xF0}));
    EXPECT_EQ(reports.back().result, 0x1E);
}

TEST(AutoProgramming, ReportsAreSpreadOverTheDeviceTimes) {
    sim::DeviceTimes times = sim::DeviceTimes::RealUnit();
    // Real device times, with the timing flag on, so emissions carry offsets.
    sim::Unit unit(0, "Rombex200ZOZ", "V2.14", times, true);
    simtest::Download(unit, {}, Image(16 * 1024));
    unit.RemoveChip();
    const auto out = unit.InsertChip(sim::ChipKind::Blank);
    ASSERT_FALSE(out.empty());
    // Chip-in delay 16 x 30 ms first, then blank check and four blocks.
    EXPECT_EQ(out.front().after, std::chrono::milliseconds(480));
    for (size_t i = 1; i < out.size(); ++i) EXPECT_GE(out[i].after, out[i - 1].after);
    // The lower bound is 480 + 25 + 4 × 40 = 665 ms.
    EXPECT_GE(out.back().after, std::chrono::milliseconds(480 + 25 + 4 * 40));
}

}  // namespace
