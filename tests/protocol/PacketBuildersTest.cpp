// The command packets byte for byte: lengths, parameters, padding, the
// configuration scramble, the header's fresh bytes and the checksums.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "protocol/Frame.h"
#include "protocol/PacketBuilders.h"

namespace {

using namespace protocol;
using Bytes = std::vector<uint8_t>;

// These three bytes land at packet offsets 3, 4 and 5 in each header checked below.
constexpr PacketSelectors kSelectors{0x1C, 0x10, 0x02};

// Header fields 0, 1, 2, ... 63 and the fresh bytes A1, A2, A3 in turn.
struct Fixture {
    std::array<uint8_t, kChipParameterHeaderSize> fields{};
    uint8_t next = 0xA1;
    // Each draw returns the next value and increments it, so the tests see which draw went where
    // and can prove that a refused build drew none.
    ChipHeaderSource header{fields, [this] { return next++; }};
    // Filling with 0xEE exposes any write past the length a builder returns.
    Bytes packet = Bytes(kMaxCommandPacketSize + 16, 0xEE);
    Fixture() { std::iota(fields.begin(), fields.end(), uint8_t{0}); }
};

Bytes Image(size_t kb) {
    Bytes image(kb * 1024);
    // Adding i/1024*7 makes each KB differ from the next, so a block taken from the wrong offset
    // shows.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i / 1024 * 7 + i);
    return image;
}

// The checksum is stored little-endian in the last two bytes.
uint16_t Checksum(const Bytes& p, size_t length) { return static_cast<uint16_t>(p[length - 2] | (p[length - 1] << 8)); }

// The checksum in the last two bytes covers everything before them.
void ExpectSealed(const Bytes& p, size_t length) {
    // FrameChecksum's last index is inclusive, so length-3 is the final byte before the checksum.
    EXPECT_EQ(Checksum(p, length), FrameChecksum(p.data(), 0, static_cast<uint32_t>(length - 3)));
}

// The command head: code, parameter low and high, the three selectors, data length low and high.
Bytes Head(const Bytes& p) { return Bytes(p.begin(), p.begin() + 8); }

TEST(PacketBuilders, HeaderPacketsWholeWithTheirFreshBytesAndChecksums) {
    // Blank check: every byte of the 74, checksum worked out by hand.
    Fixture f;
    // 8 head bytes, 64 header fields and 2 checksum bytes make 74, with a data length of 0x40.
    ASSERT_EQ(BuildHeaderPacket(f.packet, CmdChipOperation, SubBlankCheck, kSelectors, f.header), 74u);
    Bytes expected{0x93, 0x05, 0x00, 0x1C, 0x10, 0x02, 0x40, 0x00};
    for (uint8_t i = 0; i < 64; ++i) expected.push_back(i);
    // The three fresh bytes replace header fields 6, 10 and 11 in draw order.
    expected[8 + 6] = 0xA1;
    expected[8 + 10] = 0xA2;
    expected[8 + 11] = 0xA3;
    expected.push_back(0xA2);
    expected.push_back(0x36);
    EXPECT_EQ(Bytes(f.packet.begin(), f.packet.begin() + 74), expected);

    // Read at address: header bytes 48..53 replaced, the checksum over the
    // packet as sent.
    Fixture r;
    // A fresh fixture draws A1 to A3 again. The address 0x08001234 and the length 0x0100 go
    // little-endian into header bytes 48 to 53, which are packet bytes 56 to 61.
    ASSERT_EQ(BuildReadAddressPacket(r.packet, kSelectors, r.header, 0x08001234, 0x0100), 74u);
    expected[1] = 0x79;
    const Bytes range{0x34, 0x12, 0x00, 0x08, 0x00, 0x01};
    std::copy(range.begin(), range.end(), expected.begin() + 56);
    expected[72] = 0xBD;
    expected[73] = 0x28;
    EXPECT_EQ(Bytes(r.packet.begin(), r.packet.begin() + 74), expected);

    // Every packet draws its own fresh bytes.
    ASSERT_EQ(BuildHeaderPacket(f.packet, CmdChipOperation, SubErase, kSelectors, f.header), 74u);
    // The first packet used A1 to A3, so this one draws A4 to A6.
    EXPECT_EQ(f.packet[14], 0xA4);
    EXPECT_EQ(f.packet[18], 0xA5);
    EXPECT_EQ(f.packet[19], 0xA6);

    // The read step: Flash or data memory, BlockCounter as the parameter.
    ASSERT_EQ(BuildReadStepPacket(f.packet, kSelectors, f.header, false, 0x0124), 74u);
    EXPECT_EQ(Head(f.packet), (Bytes{0x9B, 0x24, 0x01, 0x1C, 0x10, 0x02, 0x40, 0x00}));
    // The flag picks code 0x9D instead of 0x9B, and the counter stays the parameter.
    ASSERT_EQ(BuildReadStepPacket(f.packet, kSelectors, f.header, true, 8), 74u);
    EXPECT_EQ(Head(f.packet), (Bytes{0x9D, 0x08, 0x00, 0x1C, 0x10, 0x02, 0x40, 0x00}));
    ExpectSealed(f.packet, 74);
}

TEST(PacketBuilders, RamCodeIsFilledUpWithFF) {
    Fixture f;
    Bytes code(1970);
    for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i * 3);
    // The body is always 4096 bytes: 1970 code bytes are followed by 2126 bytes of 0xFF, giving
    // 4106 in all. Exactly 4096 fits, and 4097 throws.
    ASSERT_EQ(BuildRamCodePacket(f.packet, kSelectors, code), 4106u);
    EXPECT_EQ(f.packet[4106], 0xEE);  // nothing written past the packet
    EXPECT_EQ(Head(f.packet), (Bytes{0xA3, 0x00, 0x00, 0x1C, 0x10, 0x02, 0x00, 0x10}));
    EXPECT_TRUE(std::equal(code.begin(), code.end(), f.packet.begin() + 8));
    EXPECT_EQ(std::count(f.packet.begin() + 8 + 1970, f.packet.begin() + 4104, 0xFF), 2126);
    ExpectSealed(f.packet, 4106);

    ASSERT_EQ(BuildRamCodePacket(f.packet, kSelectors, Bytes(4096, 0x11)), 4106u);
    EXPECT_EQ(f.packet[4103], 0x11);
    EXPECT_THROW(BuildRamCodePacket(f.packet, kSelectors, Bytes(4097)), std::out_of_range);
}

TEST(PacketBuilders, ConfigurationIsTwoIdenticalCopiesScrambled) {
    Fixture f;
    std::array<uint8_t, kConfigRecordSize> block{};
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 5 + 1);
    block[0] = 'Z';
    block[1] = 'W';
    const ConfigKey key = ConfigKeyFor(0);
    EXPECT_EQ(key.even, 0xBA);                   // (0x00 ^ 0x3A) | 0x80
    EXPECT_EQ(key.odd, 0xC5);                    // (0x00 ^ 0xC5) | 0x80
    EXPECT_EQ(ConfigKeyFor(0x1234).even, 0x8E);  // bit 7 set after the XOR
    EXPECT_EQ(ConfigKeyFor(0x1234).odd, 0xD7);   // already set

    // Two 512-byte scrambled copies follow the head at offsets 8 and 520, so 8 + 1024 + 2 gives
    // 1034.
    ASSERT_EQ(BuildConfigPacket(f.packet, kSelectors, block, false, {}), 1034u);
    EXPECT_EQ(Head(f.packet), (Bytes{0x53, 0x00, 0x00, 0x1C, 0x10, 0x02, 0x00, 0x04}));
    EXPECT_EQ(f.packet[8], 0x5A ^ 0xBA);  // 'Z' at an even offset
    EXPECT_EQ(f.packet[9], 0x57 ^ 0xC5);  // 'W' at an odd one
    EXPECT_EQ(f.packet[520], 0x5A ^ 0xBA);
    Bytes plain(f.packet.begin() + 8, f.packet.begin() + 1032);
    // XOR is its own inverse, so applying the key by even or odd offset from packet byte 8
    // restores both copies.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] ^= i % 2 == 0 ? key.even : key.odd;
    EXPECT_TRUE(std::equal(block.begin(), block.end(), plain.begin()));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), plain.begin() + 512));
    ExpectSealed(f.packet, 1034);

    Bytes dataMemory(4096);
    for (size_t i = 0; i < dataMemory.size(); ++i) dataMemory[i] = static_cast<uint8_t>(0x40 + i);
    // The first 528 data-memory bytes follow the two copies: the length 0x0610 is 1552, and the
    // packet is 1562. Alternation continues across them, so byte 1032 takes the even key and byte
    // 1559, data byte 527, the odd key.
    ASSERT_EQ(BuildConfigPacket(f.packet, kSelectors, block, true, dataMemory), 1562u);
    EXPECT_EQ(f.packet[6], 0x10);
    EXPECT_EQ(f.packet[7], 0x06);
    EXPECT_EQ(f.packet[1032], 0x40 ^ 0xBA);
    EXPECT_EQ(f.packet[1033], 0x41 ^ 0xC5);
    EXPECT_EQ(f.packet[1559], static_cast<uint8_t>(0x40 + 527) ^ 0xC5);
    ExpectSealed(f.packet, 1562);

    // Another pair of constants, as a unit with other firmware would use.
    ASSERT_EQ(BuildConfigPacket(f.packet, kSelectors, block, false, {}, ConfigScramble{0x00, 0x00}), 1034u);
    EXPECT_EQ(f.packet[8], 0x5A ^ 0x80);
    // Data memory shorter than 528 bytes is refused.
    EXPECT_THROW(BuildConfigPacket(f.packet, kSelectors, block, true, Bytes(527)), std::out_of_range);
}

TEST(PacketBuilders, SixteenKilobytesAreProgrammedInFourBlocksTheLastFlagged) {
    Fixture f;
    const Bytes image = Image(16);
    const struct {
        uint16_t counter;
        uint8_t low, high;
    } blocks[] = {{0, 0x00, 0x00}, {4, 0x04, 0x00}, {8, 0x08, 0x00}, {12, 0x0C, 0x80}};
    for (const auto& b : blocks) {
        // 8 + 64 + 4096 + 2 gives 4170, with a data length of 0x1040. The counter is the
        // parameter, and the block that reaches the total size (12 + 4 = 16) also sets bit 15,
        // giving high byte 0x80.
        ASSERT_EQ(BuildProgramPacket(f.packet, kSelectors, f.header, image, b.counter, 16), 4170u);
        EXPECT_EQ(Head(f.packet), (Bytes{0x95, b.low, b.high, 0x1C, 0x10, 0x02, 0x40, 0x10})) << b.counter;
        EXPECT_EQ(f.packet[8], 0);  // the header first
        EXPECT_EQ(f.packet[8 + 63], 63);
        EXPECT_TRUE(std::equal(image.begin() + b.counter * 1024, image.begin() + b.counter * 1024 + 4096,
                               f.packet.begin() + 72))
            << b.counter;
        ExpectSealed(f.packet, 4170);
    }
    // The image index takes the counter's low twelve bits.
    ASSERT_EQ(BuildProgramPacket(f.packet, kSelectors, f.header, image, 0x1004, 0x2000), 4170u);
    EXPECT_EQ(f.packet[1], 0x04);
    EXPECT_EQ(f.packet[2], 0x10);
    EXPECT_EQ(f.packet[72], image[4 * 1024]);
    // A counter of 16 on a 16 KB image would read past its end, so it throws.
    EXPECT_THROW(BuildProgramPacket(f.packet, kSelectors, f.header, image, 16, 20), std::out_of_range);

    // The download's image blocks: no header, parameter BlockCounter.
    ASSERT_EQ(BuildImageBlockPacket(f.packet, kSelectors, image, 12), 4106u);
    EXPECT_EQ(Head(f.packet), (Bytes{0x55, 0x0C, 0x00, 0x1C, 0x10, 0x02, 0x00, 0x10}));
    EXPECT_TRUE(std::equal(image.begin() + 12 * 1024, image.end(), f.packet.begin() + 8));
    ExpectSealed(f.packet, 4106);
    EXPECT_THROW(BuildImageBlockPacket(f.packet, kSelectors, image, 13), std::out_of_range);
}

TEST(PacketBuilders, OptionAndOtpPackets) {
    Fixture f;
    Bytes options(256);
    for (size_t i = 0; i < options.size(); ++i) options[i] = static_cast<uint8_t>(0x80 + i);
    // Only the first 128 of the 256 option bytes are sent: 8 + 64 + 128 + 2 gives 202, with a data
    // length of 0xC0.
    ASSERT_EQ(BuildWriteOptionPacket(f.packet, kSelectors, f.header, options), 202u);
    EXPECT_EQ(Head(f.packet), (Bytes{0x93, 0x35, 0x00, 0x1C, 0x10, 0x02, 0xC0, 0x00}));
    EXPECT_EQ(f.packet[14], 0xA1);
    EXPECT_TRUE(std::equal(options.begin(), options.begin() + 128, f.packet.begin() + 72));
    ExpectSealed(f.packet, 202);

    Bytes dataMemory(4096);
    for (size_t i = 0; i < dataMemory.size(); ++i) dataMemory[i] = static_cast<uint8_t>(i * 11);
    // 528 data-memory bytes after the header: 8 + 64 + 528 + 2 gives 602, with parameter 0x5000
    // and a data length of 0x0250.
    ASSERT_EQ(BuildWriteDataMemoryPacket(f.packet, kSelectors, f.header, dataMemory), 602u);
    EXPECT_EQ(Head(f.packet), (Bytes{0x99, 0x00, 0x50, 0x1C, 0x10, 0x02, 0x50, 0x02}));
    EXPECT_TRUE(std::equal(dataMemory.begin(), dataMemory.begin() + 528, f.packet.begin() + 72));
    ExpectSealed(f.packet, 602);

    EXPECT_THROW(BuildWriteOptionPacket(f.packet, kSelectors, f.header, Bytes(127)), std::out_of_range);
    EXPECT_THROW(BuildWriteDataMemoryPacket(f.packet, kSelectors, f.header, Bytes(100)), std::out_of_range);
}

TEST(PacketBuilders, RestartAndIdentifyAreFixed) {
    Fixture f;
    // The restart packet needs no input and frames to the same bytes FrameTest expects. The
    // identify frame is stored already framed.
    ASSERT_EQ(BuildRestartPacket(f.packet), 12u);
    EXPECT_EQ(FrameChecksum(f.packet.data(), 0, 9), 0x02CD);
    Bytes frame(MaxFrameSize(12));
    frame.resize(EncodeFrame(f.packet.data(), 12, frame.data()));
    EXPECT_EQ(frame, (Bytes{0xC0, 0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00, 0xCD, 0x02, 0xC0, 0xFF,
                            0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(std::begin(kIdentifyFrame), std::end(kIdentifyFrame)),
              (Bytes{0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(PacketBuilders, ABufferTooSmallIsRefusedUntouched) {
    Fixture f;
    Bytes small(4105, 0xEE);
    // 4105 bytes is one short of the 4106 needed.
    EXPECT_THROW(BuildRamCodePacket(small, kSelectors, Bytes(10)), std::length_error);
    EXPECT_THROW(BuildProgramPacket(small, kSelectors, f.header, Image(16), 0, 16), std::length_error);
    Bytes tiny(11, 0xEE);
    EXPECT_THROW(BuildRestartPacket(tiny), std::length_error);
    // The size check comes before any write and before any fresh byte is drawn, so the buffers
    // keep their 0xEE and the counter stays at A1.
    EXPECT_EQ(std::count(small.begin(), small.end(), 0xEE), 4105);
    EXPECT_EQ(std::count(tiny.begin(), tiny.end(), 0xEE), 11);
    EXPECT_EQ(f.next, 0xA1);  // no fresh byte drawn either
}

}  // namespace
