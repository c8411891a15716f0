// A unit's answer to each command of the command table.
#include <gtest/gtest.h>

#include <cstring>

#include "SimTestPackets.h"
#include "firmware/FirmwareBlock.h"
#include "firmware/FirmwareFormat.h"
#include "firmware/FirmwareWriter.h"
#include "protocol/Frame.h"
#include "sim/SampleFirmware.h"

namespace {

using simtest::Bytes;
using simtest::Header;
using simtest::Packet;
using simtest::ResultOf;
using simtest::Send;

sim::DeviceTimes kNoTimes;

class UnitCommands : public ::testing::Test {
protected:
    // Unit number 2, the same number MakeChipId is given below.
    sim::Unit unit{2, "Rombex200ZOZ", "V2.14", kNoTimes, false};

    // Sends code 0x93 with sub as the parameter, followed by a header and any extra data.
    int ChipOp(uint16_t sub, const Bytes& extra = {}, const simtest::HeaderFields& f = {}) {
        Bytes data = Header(f);
        data.insert(data.end(), extra.begin(), extra.end());
        return ResultOf(Send(unit, Packet(0x93, sub, data)));
    }
    // Sends code 0x95 with the header and then the block. The parameter is the block's KB offset,
    // with 0x8000 marking the last block.
    int ProgramBlock(uint16_t parameter, const Bytes& block, const simtest::HeaderFields& f = {}) {
        Bytes data = Header(f);
        data.insert(data.end(), block.begin(), block.end());
        return ResultOf(Send(unit, Packet(0x95, parameter, data)));
    }
    // Code 0x9B returns the 4 KB block at kb as a data packet, not as a result.
    Bytes ReadBlock(uint16_t kb) { return simtest::FirstPacket(Send(unit, Packet(0x9B, kb, Header()))); }
};

TEST_F(UnitCommands, IdentificationReplyCarriesTheIdentityText) {
    const uint8_t request[] = {0xA3, 0xA5, 0x35};
    // The raw identification bytes go in with FrameFormatError as their status and are still
    // answered.
    const auto out = unit.HandleFrame(protocol::FrameFormatError, request, sizeof request);
    const Bytes p = simtest::FirstPacket(out);
    ASSERT_EQ(p.size(), 82u);
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 3), (Bytes{0xA3, 0xA5, 0x35}));
    EXPECT_NE(p[3], 0);
    // The text at offset 22 is the model and the version joined by a space.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[22])), "Rombex200ZOZ V2.14");
    EXPECT_EQ(p[72], 0);  // the text field ends zero-terminated
    // The identity follows SetModel and SetVersion without a restart.
    unit.SetModel("Rombex100");
    unit.SetVersion("V2.13");
    const Bytes q = simtest::FirstPacket(unit.HandleFrame(protocol::FrameFormatError, request, sizeof request));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&q[22])), "Rombex100 V2.13");
}

TEST_F(UnitCommands, BlankCheckEraseAndProtection) {
    // A fresh unit holds a blank chip, so the blank check gives 0x06. Each chip kind set below
    // gives its own code.
    EXPECT_EQ(ChipOp(5), 0x06);
    unit.SetChipKind(sim::ChipKind::Full);
    EXPECT_EQ(ChipOp(5), 0x15);
    unit.SetChipKind(sim::ChipKind::ReadProtected);
    EXPECT_EQ(ChipOp(5), 0x13);
    unit.SetChipKind(sim::ChipKind::WriteProtected);
    EXPECT_EQ(ChipOp(5), 0x10);
    // After the erase, the chip counts as blank again.
    EXPECT_EQ(ChipOp(3), 0x06);  // erase lifts the protection
    EXPECT_EQ(ChipOp(5), 0x06);
    unit.RemoveChip();
    EXPECT_EQ(ChipOp(5), 0x0B);
}

TEST_F(UnitCommands, ProgramThenReadBack) {
    Bytes block(4096);
    // The pattern is i*3 modulo 256, which differs from erased 0xFF.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 3);
    EXPECT_EQ(ProgramBlock(4, block), 0x06);
    EXPECT_EQ(ProgramBlock(12 | 0x8000, block), 0x06);  // the last block of 16 KB
    const Bytes p = ReadBlock(4);
    ASSERT_EQ(p.size(), 4106u);
    EXPECT_EQ(p[0], 0x9B);
    // The length field, little-endian at bytes 6..7, is 4096.
    EXPECT_EQ(p[6] | (p[7] << 8), 4096);
    EXPECT_EQ(Bytes(p.begin() + 8, p.end() - 2), block);
    const Bytes untouched = ReadBlock(0);
    EXPECT_EQ(Bytes(untouched.begin() + 8, untouched.end() - 2), Bytes(4096, 0xFF));
    // The programmed blocks make the chip fail the blank check.
    EXPECT_EQ(ChipOp(5), 0x15);

    EXPECT_EQ(ProgramBlock(4, Bytes(4096, 0xFF)), 0x84);  // bits cannot come back without an erase
    EXPECT_EQ(ProgramBlock(16, block), 0x55);             // beyond 16 KB
    EXPECT_EQ(ProgramBlock(2, block), 0x55);              // not on a block boundary
    // Reading beyond the chip's 16 KB is refused with the same 0x55.
    EXPECT_EQ(ResultOf(Send(unit, Packet(0x9B, 16, Header()))), 0x55);
}

TEST_F(UnitCommands, ChipIdOptionBytesAndReadAddress) {
    const Bytes id = simtest::FirstPacket(Send(unit, Packet(0x93, 0x3C, Header())));
    // The reply is 8 header bytes, 12 ID bytes and 2 checksum bytes.
    ASSERT_EQ(id.size(), 22u);
    const auto expected = sim::MakeChipId(2, 1);
    EXPECT_EQ(Bytes(id.begin() + 8, id.begin() + 20), Bytes(expected.begin(), expected.end()));
    // The ID depends on the unit number.
    EXPECT_NE(sim::MakeChipId(1, 1), expected);

    Bytes options(128, 0xFF);
    options[0] = 0x93;
    simtest::HeaderFields protect;
    protect.protectByte = 0x10;
    // Writes 128 option bytes with protect byte 0x10 in the header.
    EXPECT_EQ(ChipOp(0x35, options, protect), 0x06);
    const Bytes read = simtest::FirstPacket(Send(unit, Packet(0x93, 0x33, Header())));
    // The reply is 8 + 128 + 2 bytes, and the first option byte reads back as written.
    ASSERT_EQ(read.size(), 138u);
    EXPECT_EQ(read[8], 0x93);
    EXPECT_EQ(ChipOp(5), 0x13);  // the written protection is on
    // 100 option bytes instead of 128 are refused with 0x2A.
    EXPECT_EQ(ChipOp(0x35, Bytes(100, 0)), 0x2A);

    // Erases the chip, then programs a block with known bytes at 0x230 and 0x24F, the first and
    // last bytes of a 32-byte range.
    ChipOp(3);
    Bytes block(4096, 0xFF);
    block[0x230] = 0x12;
    block[0x24F] = 0x34;
    ProgramBlock(0, block);
    Bytes header = Header();
    // The address is little-endian in header bytes 48..51 and the length in bytes 52..53.
    const uint8_t range[] = {0x30, 0x02, 0x00, 0x00, 0x20, 0x00};  // address 0x230, 32 bytes
    std::memcpy(&header[48], range, sizeof range);
    const Bytes dump = simtest::FirstPacket(Send(unit, Packet(0x93, 0x79, header)));
    // The reply is 8 + 32 + 2 bytes. Data byte 0 is address 0x230 and data byte 31 is address
    // 0x24F.
    ASSERT_EQ(dump.size(), 42u);
    EXPECT_EQ(dump[8], 0x12);
    EXPECT_EQ(dump[8 + 31], 0x34);
    header[51] = 0x08;  // 0x08000230: outside the chip's Flash
    EXPECT_EQ(ResultOf(Send(unit, Packet(0x93, 0x79, header))), 0x55);
    // Sub-command 0x42 of code 0x93 is answered with 0x25.
    EXPECT_EQ(ChipOp(0x42), 0x25);
}

TEST_F(UnitCommands, DataMemoryWriteIsAnsweredByReports) {
    Bytes data = Header();
    Bytes otp(528, 0x5A);
    data.insert(data.end(), otp.begin(), otp.end());
    // Code 0x99 with parameter 0x5000, carrying 528 data-memory bytes after the header.
    const auto out = Send(unit, Packet(0x99, 0x5000, data));
    // This command is answered by a run of report packets rather than by a one-byte result.
    ASSERT_GE(out.size(), 3u);
    std::vector<int> steps;
    for (const auto& e : out) {
        ASSERT_EQ(e.bytes.size(), 10u);
        uint8_t sum = 0;
        // Each report is 10 bytes, and its first eight bytes add up to zero modulo 256.
        for (size_t i = 0; i < 8; ++i) sum = static_cast<uint8_t>(sum + e.bytes[i]);
        EXPECT_EQ(sum, 0);
        steps.push_back(e.bytes[1]);
    }
    EXPECT_EQ(steps.front(), 0x10);
    EXPECT_EQ(steps[1], 0x50);
    EXPECT_EQ(steps.back(), 0xF0);
    EXPECT_EQ(out.back().bytes[2], 0x06);
    // The last of the 528 bytes has reached the chip's data memory.
    EXPECT_EQ(unit.Chip()->Data()[527], 0x5A);

    simtest::HeaderFields withData;
    withData.dataSize = 528;
    // A dataSize of 528 in the header asks for the whole data memory, and the reply is 8 + 528 + 2
    // bytes.
    const Bytes read = simtest::FirstPacket(Send(unit, Packet(0x9D, 0, Header(withData))));
    ASSERT_EQ(read.size(), 538u);
    EXPECT_EQ(Bytes(read.begin() + 8, read.end() - 2), otp);
    // The default header has dataSize 0.
    EXPECT_EQ(ResultOf(Send(unit, Packet(0x9D, 0, Header()))), 0x55);  // no data memory
}

TEST_F(UnitCommands, BrokenPacketsGetLinkErrors) {
    Bytes p = Packet(0x93, 5, Header());
    // Flipping one data bit breaks the checksum, which gives 0x23.
    p[20] ^= 1;
    EXPECT_EQ(ResultOf(Send(unit, p)), 0x23);
    Bytes shortData = Packet(0x93, 5, Header());
    shortData[6] = 0x30;  // declares 48 bytes, carries 64
    shortData[72] = 0;
    // The checksum is recomputed over bytes 0..71 and stored at 72..73, so only the length
    // mismatch remains, and it gives 0x2A.
    const uint16_t sum = protocol::FrameChecksum(shortData.data(), 0, 71);
    shortData[72] = static_cast<uint8_t>(sum);
    shortData[73] = static_cast<uint8_t>(sum >> 8);
    EXPECT_EQ(ResultOf(Send(unit, shortData)), 0x2A);
    // An unknown code gets 0x25.
    EXPECT_EQ(ResultOf(Send(unit, Packet(0x42, 0, Bytes(4, 0)))), 0x25);
    EXPECT_EQ(ResultOf(Send(unit, Packet(0x55, 0, Bytes(4096, 0)))), 0x45);  // image before configuration
    const uint8_t bad[] = {1, 2, 3, 4, 5};
    // Five bytes that are too short for any packet give 0x2A.
    EXPECT_EQ(ResultOf(unit.HandleFrame(protocol::FrameFormatError, bad, sizeof bad)), 0x2A);
}

TEST_F(UnitCommands, RestartPacketGetsNoReply) {
    const Bytes restart = {0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00, 0xCD, 0x02};
    // No emission at all comes back for this packet.
    EXPECT_TRUE(Send(unit, restart).empty());
}

// Builds a code 0xB7 packet with the address as the parameter. Selector bytes 3..5 are replaced by
// the block number, the block total and 0x0F. That spoils the checksum Packet wrote, so it is
// redone over bytes 0..2055 for the 2048 data bytes.
Bytes FirmwarePacket(uint16_t address, uint8_t total, const Bytes& data) {
    Bytes p = Packet(0xB7, address, data);
    p[3] = firmware::FirmwareBlockNumber(address);
    p[4] = total;
    p[5] = 0x0F;
    const uint16_t sum = protocol::FrameChecksum(p.data(), 0, 2055);
    p[2056] = static_cast<uint8_t>(sum);
    p[2057] = static_cast<uint8_t>(sum >> 8);
    return p;
}

TEST_F(UnitCommands, FirmwareBlockIsUnscrambledWithItsKeyPair) {
    // Block 3 (address 0x2C00) takes the key pair 0x4B 0x82.
    Bytes data(2048);
    // Even positions are masked with 0x4B and odd positions with 0x82. Position i+3 is odd, so
    // 0x82 ^ 0x82 gives 0.
    for (size_t i = 0; i < data.size(); i += 4) {
        data[i] = 0x11 ^ 0x4B;
        data[i + 1] = 0x22 ^ 0x82;
        data[i + 2] = 0x33 ^ 0x4B;
        data[i + 3] = 0x82;
    }
    EXPECT_EQ(ResultOf(Send(unit, FirmwarePacket(0x2C00, 11, data))), 0x00);
    const Bytes& image = unit.FirmwareImage();
    // The image offset is twice the distance from 0x2000: (0x2C00 - 0x2000) * 2 = 0x1800.
    EXPECT_EQ(Bytes(image.begin() + 0x1800, image.begin() + 0x1808), (Bytes{0x11, 0x22, 0x33, 0, 0x11, 0x22, 0x33, 0}));
    EXPECT_EQ(image[0x2000], 0xFF);  // the next block was not sent

    data[3] = 0x83;  // not the block's key byte
    EXPECT_EQ(ResultOf(Send(unit, FirmwarePacket(0x2C00, 11, data))), 0x2A);
    // An address below 0x2000 is refused with 0x55.
    EXPECT_EQ(ResultOf(Send(unit, FirmwarePacket(0x1C00, 11, data))), 0x55);
}

TEST_F(UnitCommands, UpgradeWithMadeFirmwareReportsTheNewVersion) {
    // The front-end's part, done by hand: descramble the file, send the blocks, restart.
    const Bytes file = firmware::BuildFirmwareFile(sim::MakeSampleFirmware("V2.15", 0x4800));
    // The length is the XOR of the little-endian words at file bytes 40..41 and 32..33.
    const size_t length = (file[40] | (file[41] << 8)) ^ (file[32] | (file[33] << 8));
    ASSERT_EQ(length, 0x5000u);
    Bytes key(4096, 0);
    // Takes 3240 key bytes from offset 106 and zero-pads them to 4096. The image follows the key
    // at 106 + 3240 = 3346.
    std::memcpy(key.data(), &file[106], 3240);
    Bytes image(file.begin() + 3346, file.begin() + 3346 + static_cast<long>(length));
    firmware::ApplyImageKey(image.data(), image.size(), key.data());

    // (0x4800 - 0x2000) / 1024 + 1 = 10 + 1 = 11.
    const uint8_t total = (0x4800 - 0x2000) / 1024 + 1;
    // Sends ten blocks, at 0x2000 through 0x4400. Each takes 2048 image bytes from offset 2 *
    // (address - 0x2000).
    for (uint16_t address = 0x2000; address < 0x4800; address += 1024) {
        Bytes data(2048);
        firmware::ScrambleFirmwareBlock(&image[2u * (address - 0x2000)], firmware::FirmwareBlockNumber(address),
                                        data.data());
        ASSERT_EQ(ResultOf(Send(unit, FirmwarePacket(address, total, data))), 0);
    }
    EXPECT_EQ(unit.Version(), "V2.14");  // until the restart
    // The same restart packet that gets no reply.
    Send(unit, {0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00, 0xCD, 0x02});
    EXPECT_EQ(unit.Version(), "V2.15");
}

TEST_F(UnitCommands, IncompleteUpgradeKeepsTheVersion) {
    const Bytes file = firmware::BuildFirmwareFile(sim::MakeSampleFirmware("V2.15", 0x4800));
    Bytes key(4096, 0);
    std::memcpy(key.data(), &file[106], 3240);
    // Only the first 2048 image bytes, block 0, are unscrambled and sent.
    Bytes image(file.begin() + 3346, file.begin() + 3346 + 2048);
    firmware::ApplyImageKey(image.data(), image.size(), key.data());
    Bytes data(2048);
    firmware::ScrambleFirmwareBlock(image.data(), 0, data.data());
    ASSERT_EQ(ResultOf(Send(unit, FirmwarePacket(0x2000, 11, data))), 0);
    Send(unit, {0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00, 0xCD, 0x02});
    // With the upgrade incomplete, the restart keeps V2.14.
    EXPECT_EQ(unit.Version(), "V2.14");
}

}  // namespace
