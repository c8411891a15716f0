// The front-end's packet builders against the simulated unit: every
// command packet they build is taken and answered as a real unit would.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "SimTestPackets.h"
#include "protocol/PacketBuilders.h"

namespace {

using simtest::Bytes;
using simtest::FirstPacket;
using simtest::ResultOf;

// Drives one simulated unit with packets from the protocol builders through a whole session: RAM
// code, configuration and image download, then erase, blank check, programming, reads, option and
// data-memory writes, and restart. The fixture keeps one command buffer that each builder fills,
// and Send passes the returned length to the unit. Every step therefore sees the state the earlier
// steps left.
sim::DeviceTimes kNoTimes;
// Copies the three shared test selectors into the builders' type, so every built packet carries
// the same ones the helper packets use.
constexpr protocol::PacketSelectors kSelectors{simtest::kSelectors[0], simtest::kSelectors[1], simtest::kSelectors[2]};
// Result the unit gives for a finished chip operation; the download steps expect 0 instead.
constexpr int kDone = 0x06;

class BuiltPackets : public ::testing::Test {
protected:
    sim::Unit unit{0, "Rombex200ZOZ", "V2.14", kNoTimes, false};
    // Only the data size is set, to 528, so the OTP copy and the data-memory read-back are both
    // 528 bytes long.
    simtest::BlockFields fields = [] {
        simtest::BlockFields f;
        f.header.dataSize = 528;
        return f;
    }();
    // Header bytes built from the same fields; the source below views their first 64 bytes as a
    // fixed-size span.
    Bytes headerFields = simtest::Header(fields.header);
    uint8_t next = 0;
    // Each call returns the current value of next and then increments it, so successive calls give
    // 0, 1, 2 and so on.
    protocol::ChipHeaderSource header{std::span<const uint8_t, 64>(headerFields.data(), 64), [this] { return next++; }};
    // One buffer of the largest command size, reused by every builder; each builder returns how
    // many bytes of it it filled.
    Bytes packet = Bytes(protocol::kMaxCommandPacketSize);

    // The unit gets the buffer with 0 as HandleFrame's first argument, and its emissions go to
    // ResultOf or FirstPacket.
    std::vector<sim::Emission> Send(size_t length) { return unit.HandleFrame(0, packet.data(), length); }
};

TEST_F(BuiltPackets, TheUnitTakesEveryCommandPacket) {
    Bytes image(16 * 1024);
    // Byte i is i * 7 plus its 4 KB block index, so the 256-byte pattern shifts by one in each
    // block and a block stored at the wrong place would not compare equal.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    Bytes dataMemory(4096);
    for (size_t i = 0; i < dataMemory.size(); ++i) dataMemory[i] = static_cast<uint8_t>(0xA0 - i);
    const Bytes block = simtest::ConfigBlock(fields);
    const std::span<const uint8_t, 512> blockSpan(block.data(), 512);

    // The download: RAM code, configuration (with OTP data), image blocks.
    EXPECT_EQ(ResultOf(Send(protocol::BuildRamCodePacket(packet, kSelectors, Bytes(1970, 0x5A)))), 0);
    // The first configuration carries no data memory; the second, with true, carries it too, and
    // the unit keeps the first 528 bytes, the data size set in the fixture.
    EXPECT_EQ(ResultOf(Send(protocol::BuildConfigPacket(packet, kSelectors, blockSpan, false, {}))), 0);
    ASSERT_TRUE(unit.Config().has_value());
    EXPECT_EQ(unit.Config()->ChipName, "HC32F030F8");
    EXPECT_EQ(ResultOf(Send(protocol::BuildConfigPacket(packet, kSelectors, blockSpan, true, dataMemory))), 0);
    EXPECT_EQ(unit.OtpData(), Bytes(dataMemory.begin(), dataMemory.begin() + 528));
    // kb counts kilobytes: four packets of 4 KB cover the 16 KB image, and only then is the
    // download complete.
    for (uint16_t kb = 0; kb < 16; kb += 4)
        EXPECT_EQ(ResultOf(Send(protocol::BuildImageBlockPacket(packet, kSelectors, image, kb))), 0) << kb;
    EXPECT_TRUE(unit.DownloadReady());
    EXPECT_EQ(unit.DownloadedImage(), image);

    // Chip operations on the blank chip in the socket.
    using protocol::BuildHeaderPacket;
    EXPECT_EQ(
        ResultOf(Send(BuildHeaderPacket(packet, protocol::CmdChipOperation, protocol::SubErase, kSelectors, header))),
        kDone);
    EXPECT_EQ(ResultOf(Send(
                  BuildHeaderPacket(packet, protocol::CmdChipOperation, protocol::SubBlankCheck, kSelectors, header))),
              kDone);
    for (uint16_t kb = 0; kb < 16; kb += 4)
        EXPECT_EQ(ResultOf(Send(protocol::BuildProgramPacket(packet, kSelectors, header, image, kb, 16))), kDone) << kb;
    for (uint16_t kb = 0; kb < 16; kb += 4) {
        // With false the read step returns the 4 KB at kb: 8 leading bytes, 4096 data bytes and 2
        // trailing bytes, 4106 in all.
        const Bytes reply = FirstPacket(Send(protocol::BuildReadStepPacket(packet, kSelectors, header, false, kb)));
        ASSERT_EQ(reply.size(), 4106u) << kb;
        EXPECT_TRUE(std::equal(reply.begin() + 8, reply.end() - 2, image.begin() + kb * 1024)) << kb;
    }
    // Reading 16 bytes from 0x1230 gives 8 + 16 + 2 = 26 bytes, the middle ones equal to the image
    // at that address.
    const Bytes bytes = FirstPacket(Send(protocol::BuildReadAddressPacket(packet, kSelectors, header, 0x1230, 16)));
    ASSERT_EQ(bytes.size(), 26u);
    EXPECT_TRUE(std::equal(bytes.begin() + 8, bytes.end() - 2, image.begin() + 0x1230));

    Bytes options(256, 0xFF);
    // Only the first option byte differs from 0xFF, and reading the options back must show it at
    // offset 8.
    options[0] = 0x3C;
    EXPECT_EQ(ResultOf(Send(protocol::BuildWriteOptionPacket(packet, kSelectors, header, options))), kDone);
    const Bytes optionReply = FirstPacket(
        Send(BuildHeaderPacket(packet, protocol::CmdChipOperation, protocol::SubReadOption, kSelectors, header)));
    ASSERT_GT(optionReply.size(), 9u);
    EXPECT_EQ(optionReply[8], 0x3C);

    // Data memory: progress reports ending in success, then read back.
    const auto reports = Send(protocol::BuildWriteDataMemoryPacket(packet, kSelectors, header, dataMemory));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().bytes[2], kDone);
    // With true the read step reads data memory: 528 data bytes between the 8 leading and 2
    // trailing ones.
    const Bytes data = FirstPacket(Send(protocol::BuildReadStepPacket(packet, kSelectors, header, true, 0)));
    ASSERT_EQ(data.size(), 528u + 10);
    EXPECT_TRUE(std::equal(data.begin() + 8, data.end() - 2, dataMemory.begin()));

    // Restart: taken without a reply.
    EXPECT_TRUE(Send(protocol::BuildRestartPacket(packet)).empty());
}

}  // namespace
