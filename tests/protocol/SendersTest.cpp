// The command senders, byte for byte, as a unit receives them.
#include <gtest/gtest.h>

#include "EngineBench.h"
#include "chips/RamCode.h"
#include "protocol/CommandSenders.h"

namespace {

using namespace protocol;
using testing_support::Bytes;
using testing_support::EngineBench;

// Reads a little-endian 16-bit value, the way the senders lay out parameters, lengths and sums.
uint16_t Le16(const Bytes& p, size_t at) { return static_cast<uint16_t>(p[at] | p[at + 1] << 8); }

// The checksum of a packet as sent covers everything before it.
void ExpectSealed(const Bytes& p) {
    // Eight header bytes and two sum bytes are the least a packet can have. FrameChecksum's last
    // argument is the index of the last covered byte, here the one just before the sum.
    ASSERT_GE(p.size(), 10u);
    EXPECT_EQ(Le16(p, p.size() - 2), FrameChecksum(p.data(), 0, static_cast<uint32_t>(p.size() - 3)));
    // The length field counts only the payload, so 4106 bytes is a 4096-byte payload plus ten.
    EXPECT_EQ(Le16(p, 6) + 10u, p.size());
}

struct SenderBench : EngineBench {
    SenderBench() {
        state.Config.ChipCode = 0x21;
        state.Config.TypeIndex = 0x05;
        uint8_t next = 0;
        // The lambda is mutable and owns its counter, so each draw returns the next value counting
        // up from 0.
        random = [next]() mutable { return next++; };  // a fresh value for every byte drawn
    }
    EngineContext context = Context();
};

TEST(Senders, PacketLengthsCodesAndParameters) {
    struct Case {
        const char* name;
        std::function<bool(SenderBench&)> send;
        size_t length;
        uint8_t code;
        uint16_t param;
    } cases[] = {
        {"RAM code", [](SenderBench& b) { return SendRamCode(*b.channel, b.context); }, 4106, 0xA3, 0},
        {"configuration", [](SenderBench& b) { return SendDownloadStep(*b.channel, b.context); }, 1034, 0x53, 0},
        {"image block",
         [](SenderBench& b) {
             // Phase 1 turns the download step from the configuration into image blocks, and the
             // block counter is sent as the parameter.
             b.channel->Op.DownloadPhase = 1;
             b.channel->Op.BlockCounter = 8;
             return SendDownloadStep(*b.channel, b.context);
         },
         4106, 0x55, 8},
        {"program", [](SenderBench& b) { return SendProgramStep(*b.channel, b.context); }, 4170, 0x95, 0},
        {"read Flash", [](SenderBench& b) { return SendReadStep(*b.channel, b.context); }, 74, 0x9B, 0},
        {"read data",
         [](SenderBench& b) {
             b.channel->Op.DownloadPhase = 1;
             return SendReadStep(*b.channel, b.context);
         },
         74, 0x9D, 0},
        {"blank check", [](SenderBench& b) { return SendChipOperation(*b.channel, b.context, 0x93, 5); }, 74, 0x93, 5},
        {"option bytes", [](SenderBench& b) { return SendWriteOption(*b.channel, b.context); }, 202, 0x93, 0x35},
        {"OTP data", [](SenderBench& b) { return SendWriteDataMemory(*b.channel, b.context); }, 602, 0x99, 0x5000},
        {"read address", [](SenderBench& b) { return SendReadAddress(*b.channel, b.context, 0x00001234, 0x0100); }, 74,
         0x93, 0x79},
        {"restart", [](SenderBench& b) { return SendRestart(*b.channel); }, 12, 0x8A, 0x4552},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SenderBench b;
        // A BlockTotal of 16 keeps every case off the last block, which would set 0x8000 in the
        // parameter.
        b.channel->Op.BlockTotal = 16;
        EXPECT_TRUE(c.send(b));
        const Bytes p = b.LastPacket();
        ASSERT_EQ(p.size(), c.length);
        EXPECT_EQ(p[0], c.code);
        EXPECT_EQ(Le16(p, 1), c.param);
        ExpectSealed(p);
        // The restart packet lacks these three bytes. Every other packet carries 0x1C, then the
        // bench's chip code and type index.
        if (c.code != 0x8A) {
            EXPECT_EQ(p[3], 0x1C);
            EXPECT_EQ(p[4], 0x21);
            EXPECT_EQ(p[5], 0x05);
        }
    }
}

TEST(Senders, ProgramBlocksOfASixteenKilobyteChip) {
    SenderBench b;
    // Each kilobyte holds its own index, so a block's first and last bytes show which kilobytes it
    // took.
    for (size_t i = 0; i < 16 * 1024; ++i) b.state.Buffers.Flash[i] = static_cast<uint8_t>(i / 1024);
    b.channel->Op.BlockTotal = 16;
    for (uint16_t kb : {0, 4, 8, 12}) {
        b.channel->Op.BlockCounter = kb;
        SendProgramStep(*b.channel, b.context);
        const Bytes p = b.LastPacket();
        // Counter and total are in kilobytes and each block is four of them. Block 12 is the last
        // of 16, so it has bit 15 set: 0x800C.
        EXPECT_EQ(Le16(p, 1), kb == 12 ? 0x800C : kb) << kb;
        EXPECT_EQ(Le16(p, 6), 0x1040);
        // Data starts after the 8 header bytes and 64 more, at offset 72; 0x1040 is 64 + 4096.
        EXPECT_EQ(p[72], kb) << "image bytes from BlockCounter x 1024";
        EXPECT_EQ(p[72 + 4095], kb + 3);
    }
}

TEST(Senders, RamCodeIsTheLoaderFilledUpWithFF) {
    SenderBench b;
    b.context.Records.Texts.ChipName = "HC32F003C4PA";
    ASSERT_EQ(chips::SelectRamCode("HC32F003C4PA").bytes.size(), 1970u);
    SendRamCode(*b.channel, b.context);
    const Bytes p = b.LastPacket();
    EXPECT_EQ(Le16(p, 6), 0x1000);
    EXPECT_TRUE(std::equal(chips::kRamCodeImageA.begin(), chips::kRamCodeImageA.end(), p.begin() + 8));
    // The 1970-byte loader sits at offset 8, and the rest of the 4096-byte payload is 0xFF: 4096 -
    // 1970 = 2126 bytes.
    EXPECT_EQ(std::count(p.begin() + 8 + 1970, p.begin() + 8 + 4096, 0xFF), 2126);
}

TEST(Senders, ConfigurationCopiesAreIdenticalUnderTheScramble) {
    for (bool otp : {false, true}) {
        SCOPED_TRACE(otp ? "OTP" : "no OTP");
        SenderBench b;
        b.state.Image.OtpPresent = otp;
        for (size_t i = 0; i < 528; ++i) b.state.Buffers.Data[i] = static_cast<uint8_t>(i);
        SendDownloadStep(*b.channel, b.context);
        EXPECT_EQ(b.channel->Op.TimeoutTicks, kBlockTimeoutTicks);
        Bytes p = b.LastPacket();
        // Two 512-byte copies make 1024 payload bytes. OTP appends its 528 data bytes, giving 1024
        // + 528 + 10 = 1562.
        ASSERT_EQ(p.size(), otp ? 1562u : 1034u);
        // Key of parameter 0: 0x3A and 0xC5, bit 7 set: 0xBA for even offsets, 0xC5 for odd.
        EXPECT_EQ(p[8], 0x5A ^ 0xBA);  // 'Z' of the block's magic
        EXPECT_EQ(p[9], 0x57 ^ 0xC5);  // 'W'
        // XOR with the same alternating key undoes the scramble, so the two copies can be compared
        // in the clear.
        for (size_t at = 8; at < p.size() - 2; ++at) p[at] ^= at % 2 == 0 ? 0xBA : 0xC5;
        EXPECT_TRUE(std::equal(p.begin() + 8, p.begin() + 520, p.begin() + 520));
        EXPECT_EQ(Bytes(p.begin() + 8, p.begin() + 12), (Bytes{0x5A, 0x57, 0x4C, 0x50}));
        if (otp) {
            // OTP data follows the copies from offset 1032: Data[0] sits there, and Data[527],
            // truncated to a byte, sits at 1559.
            EXPECT_EQ(p[1032], 0);
            EXPECT_EQ(p[1559], static_cast<uint8_t>(527));
        }
    }
}

TEST(Senders, OptionOtpAndAddressPayloads) {
    SenderBench b;
    for (size_t i = 0; i < 128; ++i) b.state.Buffers.Option[i] = static_cast<uint8_t>(0x80 + i);
    for (size_t i = 0; i < 600; ++i) b.state.Buffers.Data[i] = static_cast<uint8_t>(i * 3);
    SendWriteOption(*b.channel, b.context);
    Bytes p = b.LastPacket();
    EXPECT_EQ(Bytes(p.begin() + 72, p.begin() + 200),
              Bytes(b.state.Buffers.Option.begin(), b.state.Buffers.Option.begin() + 128));

    SendWriteDataMemory(*b.channel, b.context);
    p = b.LastPacket();
    // Parameter 0x5000 is sent as 0x00 then 0x50. Only 528 of the 600 filled data bytes go out.
    EXPECT_EQ(p[1], 0x00);
    EXPECT_EQ(p[2], 0x50);
    EXPECT_EQ(Bytes(p.begin() + 72, p.begin() + 600),
              Bytes(b.state.Buffers.Data.begin(), b.state.Buffers.Data.begin() + 528));

    SendReadAddress(*b.channel, b.context, 0x08001234, 0x0200);
    p = b.LastPacket();
    // At 8 + 48 comes the address as four little-endian bytes, then the length as two.
    EXPECT_EQ(Bytes(p.begin() + 56, p.begin() + 62), (Bytes{0x34, 0x12, 0x00, 0x08, 0x00, 0x02}));
    ExpectSealed(p);

    // Only channel 1 reads at an address.
    SenderBench second;
    // This replaces the bench's channel with a channel 2 on its own port.
    second.channel = std::make_unique<Channel>(ChannelNumber(2), std::make_unique<testing_support::MemoryPort>());
    EXPECT_FALSE(SendReadAddress(*second.channel, second.context, 0, 16));
}

TEST(Senders, HeaderRandomBytesAreFreshForEveryPacket) {
    SenderBench b;
    SendChipOperation(*b.channel, b.context, 0x93, 5);
    const Bytes first = b.LastPacket();
    SendChipOperation(*b.channel, b.context, 0x93, 5);
    const Bytes second = b.LastPacket();
    // Bytes drawn from the generator differ between two sends of the same command, while the other
    // offsets compared stay fixed.
    for (size_t at : {8 + 6, 8 + 10, 8 + 11}) EXPECT_NE(first[at], second[at]) << at;
    for (size_t at : {8 + 16, 8 + 20, 8 + 38}) EXPECT_EQ(first[at], second[at]) << at;
}

}  // namespace
