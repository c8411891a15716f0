// The configuration download as the unit receives it: the scramble key,
// both copies' checks, and the fields the unit reads.
#include <gtest/gtest.h>

#include "SimTestPackets.h"
#include "sim/ConfigDownload.h"

namespace {

using simtest::Bytes;

// Checks how the unit takes a configuration download: the two-byte scramble key derived from a
// 16-bit value, acceptance of a well-formed block and the fields parsed from it, OTP data placed
// after the two block copies, and the result code for each kind of damaged download. Every case
// builds a fresh unit, so no configuration accepted earlier can make a check pass.
sim::DeviceTimes kNoTimes;

TEST(ConfigDownload, ScrambleKeyComesFromTheParameter) {
    const auto k0 = sim::ConfigScrambleKey(0);
    EXPECT_EQ(k0.even, 0xBA);  // 0x00 ^ 0x3A, bit 7 set
    EXPECT_EQ(k0.odd, 0xC5);   // 0x00 ^ 0xC5, bit 7 already set
    const auto k1 = sim::ConfigScrambleKey(0x1234);
    EXPECT_EQ(k1.even, 0x8E);
    EXPECT_EQ(k1.odd, 0xD7);
    const auto k2 = sim::ConfigScrambleKey(0xC53A);  // both constants cancel: only bit 7 is left
    EXPECT_EQ(k2.even, 0x80);
    EXPECT_EQ(k2.odd, 0x80);
}

TEST(ConfigDownload, KnownBlockIsAcceptedAndRead) {
    simtest::BlockFields fields;
    // Only the flash size and the serial-number fields are set; the other fields keep their
    // BlockFields values.
    fields.header.flashKB = 64;
    fields.serialOn = 0x0F;
    fields.serialAddress = 0x08001FF0;
    fields.serialStart = 0x40000000;
    const Bytes packet = simtest::ConfigPacket(simtest::ConfigBlock(fields));
    // 8 leading bytes, two 512-byte copies of the block (the magic shows at 8 and at 520) and 2
    // trailing bytes make 1034.
    ASSERT_EQ(packet.size(), 1034u);
    // "ZWLP" masked with 0xBA / 0xC5 on the wire.
    EXPECT_EQ(Bytes(packet.begin() + 8, packet.begin() + 12), (Bytes{0xE0, 0x92, 0xF6, 0x95}));
    EXPECT_EQ(Bytes(packet.begin() + 520, packet.begin() + 524), (Bytes{0xE0, 0x92, 0xF6, 0x95}));

    sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
    EXPECT_EQ(simtest::ResultOf(simtest::Send(unit, packet)), 0x00);
    ASSERT_TRUE(unit.Config());
    const sim::ConfigBlock& c = *unit.Config();
    EXPECT_EQ(c.Header.FlashSizeKB, 64);
    // FlashBytes is FlashSizeKB times 1024: 64 * 1024 = 65536.
    EXPECT_EQ(c.Header.FlashBytes, 65536u);
    EXPECT_EQ(c.Header.DeviceTag, 0x1C);
    EXPECT_EQ(c.Header.ChipCode, 0x10);
    EXPECT_TRUE(c.Header.AutoDetectOn());
    EXPECT_EQ(c.Header.ChipInDelay, 16);
    EXPECT_TRUE(c.SerialNumbersOn());
    EXPECT_EQ(c.SerialAddress, 0x08001FF0u);
    EXPECT_EQ(c.SerialStart, 0x40000000u);
    EXPECT_EQ(c.ProductionLimit, 0xFFFFFFFFu);
    EXPECT_EQ(c.ChipName, "HC32F030F8");
    EXPECT_EQ(c.ProductText, "?");
}

TEST(ConfigDownload, OtpDataFollowsTheBlocks) {
    Bytes otp(528);
    for (size_t i = 0; i < otp.size(); ++i) otp[i] = static_cast<uint8_t>(i);
    sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
    // The 528 OTP bytes follow the two copies: 1034 + 528 = 1562.
    const Bytes packet = simtest::ConfigPacket(simtest::ConfigBlock(), 0x0102, otp);
    ASSERT_EQ(packet.size(), 1562u);
    EXPECT_EQ(simtest::ResultOf(simtest::Send(unit, packet)), 0x00);
    EXPECT_EQ(unit.OtpData(), otp);
}

TEST(ConfigDownload, DamagedDownloadsAreRefused) {
    struct Case {
        const char* what;
        Bytes packet;
        int result;
    };
    const Bytes good = simtest::ConfigBlock();
    // Each damaged block differs from good in one place, and ConfigPacket then builds the download
    // around it just as for a good block.
    Bytes badMagic = good;
    badMagic[0] = 'X';
    Bytes badCheck = good;
    // Flipping a bit of byte 508 breaks the check stored there, and flipping byte 511 breaks the
    // sum stored at 510; both are refused with 0x23.
    badCheck[508] ^= 1;
    Bytes badSum = good;
    badSum[511] ^= 1;
    Bytes other = simtest::ConfigBlock([] {
        simtest::BlockFields f;
        f.serialStart = 5;
        return f;
    }());
    // Two valid blocks that differ only in serialStart, masked by hand with 0xBA on even and 0xC5
    // on odd offsets, the key the first test derives from 0.
    Bytes twoBlocks = good;
    twoBlocks.insert(twoBlocks.end(), other.begin(), other.end());
    for (size_t i = 0; i < twoBlocks.size(); ++i) twoBlocks[i] ^= i % 2 == 0 ? 0xBA : 0xC5;
    simtest::BlockFields zeroFlash;
    // A zero flash size passes the block checks but is refused with its own code, 0x51.
    zeroFlash.header.flashKB = 0;
    // Masked with the constants swapped: the magic does not come out.
    Bytes swapped = good;
    swapped.insert(swapped.end(), good.begin(), good.end());
    for (size_t i = 0; i < swapped.size(); ++i) swapped[i] ^= i % 2 == 0 ? 0xC5 : 0xBA;

    // The 1000 zero bytes of the wrong-length case are not the 1024 bytes of two copies.
    const Case cases[] = {
        {"magic", simtest::ConfigPacket(badMagic), 0x2A},
        {"packet check at 508", simtest::ConfigPacket(badCheck), 0x23},
        {"sum at 510", simtest::ConfigPacket(badSum), 0x23},
        {"copies differ", simtest::Packet(0x53, 0, twoBlocks), 0x2A},
        {"constants swapped", simtest::Packet(0x53, 0, swapped), 0x2A},
        {"wrong length", simtest::Packet(0x53, 0, Bytes(1000, 0)), 0x2A},
        {"no Flash", simtest::ConfigPacket(simtest::ConfigBlock(zeroFlash)), 0x51},
    };
    for (const auto& c : cases) {
        sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
        EXPECT_EQ(simtest::ResultOf(simtest::Send(unit, c.packet)), c.result) << c.what;
        // A refused download must leave the unit with no configuration at all.
        EXPECT_FALSE(unit.Config()) << c.what;
    }
}

}  // namespace
