/*
 * Pins down the firmware upgrade path: building one block packet from a loaded image, counting the
 * blocks of an address range, and the steps a FirmwareUpgrade returns as the unit answers.
 * KnownImage fills a FirmwareFile by hand so that each packet byte can be worked out from a key
 * pair and a few image bytes. The packet checks show each 2048-byte block of the image leaving as
 * 512 four-byte groups after an 8-byte header, with the last two bytes left zero. The sequence
 * checks call Start once, then OnReply once per answer, and expect Restart after the last block or
 * Fail on a refused one.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "firmware/FirmwareUpgrade.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Packet = std::array<uint8_t, 2058>;

// A valid file state set up by hand: image bytes 0..3 = 11 22 33 44, block 1
// (image offset 2048) starts AA BB CC DD, everything else zero.
std::unique_ptr<firmware::FirmwareFile> KnownImage() {
    auto f = std::make_unique<firmware::FirmwareFile>();
    f->Valid = true;
    // With start 0x2000, this end gives 11 blocks in all, 10 of which are sent (see the BlockTotal
    // table below).
    f->FirmwareEnd = 0x4800;
    const uint8_t b0[4] = {0x11, 0x22, 0x33, 0x44};
    const uint8_t b1[4] = {0xAA, 0xBB, 0xCC, 0xDD};
    for (int i = 0; i < 4; ++i) {
        f->FirmwareBuffer[i] = b0[i];
        // Block n's image starts at offset n * 2048, while its address is 0x2000 + n * 0x400, so
        // block 1 at 0x2400 reads from offset 2048.
        f->FirmwareBuffer[2048 + i] = b1[i];
    }
    f->FirmwareBuffer[2047] = 0x99;  // last group of block 0, not sent
    // Group 511 of block 0 thus reads 00 00 01 99; with pair 35 5F it scrambles to 35 5F 34 5F,
    // because 0x01 ^ 0x35 = 0x34 and the fourth byte is replaced by the key.
    f->FirmwareBuffer[2046] = 0x01;
    return f;
}

Bytes Slice(const Packet& p, size_t from, size_t count) { return Bytes(p.begin() + from, p.begin() + from + count); }

TEST(FirmwareBlockPacket, BlocksZeroAndOneShareTheFirstKeyPair) {
    const auto f = KnownImage();
    Packet p{};
    // Worked group 0: 0x11^0x35=0x24, 0x22^0x5F=0x7D, 0x33^0x35=0x06, then the key's 0x5F; the
    // header holds the address low byte first (00 20), block index 0, the third argument's low
    // byte 0x0B, and bytes 6 and 7 read 0x0800, i.e. 2048, little-endian.
    ASSERT_TRUE(firmware::BuildFirmwareBlockPacket(*f, 0x2000, 11, p));
    // Key pair of blocks 0 and 1: 35 5F.
    EXPECT_EQ(Slice(p, 0, 12), (Bytes{0xB7, 0x00, 0x20, 0x00, 0x0B, 0x0F, 0x00, 0x08, 0x24, 0x7D, 0x06, 0x5F}));
    EXPECT_EQ(Slice(p, 2052, 4), (Bytes{0x35, 0x5F, 0x34, 0x5F}));  // group 511: 00 00 01 (99)
    EXPECT_EQ(p[2056], 0);                                          // left for the link layer's checksum
    EXPECT_EQ(p[2057], 0);

    // Block 1 uses the same pair: 0xAA^0x35=0x9F, 0xBB^0x5F=0xE4, 0xCC^0x35=0xF9, and each
    // all-zero group after it comes out as the bare pair 35 5F.
    ASSERT_TRUE(firmware::BuildFirmwareBlockPacket(*f, 0x2400, 11, p));
    EXPECT_EQ(Slice(p, 0, 16),
              (Bytes{0xB7, 0x00, 0x24, 0x01, 0x0B, 0x0F, 0x00, 0x08, 0x9F, 0xE4, 0xF9, 0x5F, 0x35, 0x5F, 0x35, 0x5F}));

    // Only the low byte of 0x1234 reaches byte 4; block 2 has its own pair 4B 82, and an all-zero
    // group is that pair twice.
    ASSERT_TRUE(firmware::BuildFirmwareBlockPacket(*f, 0x2800, 0x1234, p));
    EXPECT_EQ(Slice(p, 0, 12), (Bytes{0xB7, 0x00, 0x28, 0x02, 0x34, 0x0F, 0x00, 0x08, 0x4B, 0x82, 0x4B, 0x82}));
    // The fourth byte of every group is the pair's second byte.
    for (size_t i = 11; i < 2056; i += 4) ASSERT_EQ(p[i], 0x82) << i;
}

TEST(FirmwareBlockPacket, Refusals) {
    auto f = KnownImage();
    struct Case {
        const char* what;
        uint16_t address;
        bool built;
    };
    // Block 31 at 0x9C00 reads image bytes 63488..65535; block 32 at 0xA000 would begin at offset
    // 65536.
    const Case cases[] = {
        {"below start", 0x1C00, false},
        {"off a block boundary", 0x2001, false},
        {"last block inside the buffer", 0x9C00, true},
        {"block ending past the buffer", 0xA000, false},
        {"top of the address space", 0xFC00, false},
    };
    for (const Case& c : cases) {
        Packet p;
        // A refused build must not write into the packet, so the 0xEE fill still shows in byte 0
        // afterwards.
        p.fill(0xEE);
        EXPECT_EQ(firmware::BuildFirmwareBlockPacket(*f, c.address, 1, p), c.built) << c.what;
        if (!c.built) {
            EXPECT_EQ(p[0], 0xEE) << c.what;
        }
    }
    // One byte short of a full 2058-byte packet is refused.
    std::array<uint8_t, 2057> small{};
    EXPECT_FALSE(firmware::BuildFirmwareBlockPacket(*f, 0x2000, 1, small));
    // Clearing Valid alone refuses a request that was accepted above.
    f->Valid = false;
    Packet p{};
    EXPECT_FALSE(firmware::BuildFirmwareBlockPacket(*f, 0x2000, 1, p));
}

TEST(FirmwareUpgrade, BlockTotalAndBlocksSent) {
    struct Case {
        uint16_t end;
        uint16_t total;
        uint16_t sent;
    };
    // Totals count the block at end as well: (end - start) / 0x400 + 1, so 0x4800 gives 0x2800 /
    // 0x400 + 1 = 11. Sent counts the blocks that start below end, at least one: 0x2400 sends only
    // 0x2000, while 0x2401 also sends 0x2400.
    const Case cases[] = {{0x2000, 1, 1}, {0x2400, 2, 1}, {0x2401, 2, 2}, {0x4800, 11, 10}, {0xA000, 33, 32}};
    for (const Case& c : cases) {
        EXPECT_EQ(firmware::BlockTotal(0x2000, c.end), c.total) << std::hex << c.end;
        EXPECT_EQ(firmware::BlocksSent(0x2000, c.end), c.sent) << std::hex << c.end;
    }
}

using Kind = firmware::UpgradeStep::Kind;

// Answers every block with result, counting the blocks sent before the restart.
std::vector<uint16_t> RunToEnd(uint16_t end, uint8_t result = 0) {
    firmware::FirmwareUpgrade upgrade;
    std::vector<uint16_t> sent;
    firmware::UpgradeStep step = upgrade.Start(0x2000, end);
    // The cap of 100 ends the loop should the sequence never reach Restart.
    while (step.kind == Kind::SendBlock && sent.size() < 100) {
        sent.push_back(step.address);
        step = upgrade.OnReply(result);
    }
    EXPECT_EQ(step.kind, Kind::Restart);
    return sent;
}

TEST(FirmwareUpgrade, SequenceOfBlocks) {
    // The addresses sent agree with BlocksSent for the same ends: 1, 1, 2, 10 and 32 blocks.
    EXPECT_EQ(RunToEnd(0x2000), (std::vector<uint16_t>{0x2000}));
    EXPECT_EQ(RunToEnd(0x2400), (std::vector<uint16_t>{0x2000}));
    EXPECT_EQ(RunToEnd(0x2401), (std::vector<uint16_t>{0x2000, 0x2400}));
    const auto ten = RunToEnd(0x4800, 6);  // 6 is success too
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten.front(), 0x2000);
    EXPECT_EQ(ten.back(), 0x4400);
    EXPECT_EQ(RunToEnd(0xA000).back(), 0x9C00);

    firmware::FirmwareUpgrade upgrade;
    upgrade.Start(0x2000, 0x4800);
    EXPECT_EQ(upgrade.BlockTotal(), 11);
    // Right after Start the counter holds the first block's address.
    EXPECT_EQ(upgrade.BlockCounter(), 0x2000);
}

TEST(FirmwareUpgrade, ErrorAnswerEndsWithoutRestart) {
    for (const uint8_t code : {uint8_t{0x15}, uint8_t{0x23}, uint8_t{1}}) {
        firmware::FirmwareUpgrade upgrade;
        upgrade.Start(0x2000, 0x4800);
        // A success answer to the first block moves on to the next address.
        ASSERT_EQ(upgrade.OnReply(0).address, 0x2400);
        // Each of these answers ends the sequence with Fail and carries the code back unchanged.
        const auto step = upgrade.OnReply(code);
        EXPECT_EQ(step.kind, Kind::Fail) << int(code);
        EXPECT_EQ(step.result, code);
        EXPECT_EQ(step.address, 0x2400);  // the block the unit refused
    }
}

TEST(FirmwareUpgrade, LogTexts) {
    EXPECT_EQ(firmware::UpgradeStartText(3), "开始升级编程器3固件......");
    EXPECT_EQ(firmware::UpgradeCompletedText(2), "Firmware 2 Upgrade Completed!");
}

}  // namespace
