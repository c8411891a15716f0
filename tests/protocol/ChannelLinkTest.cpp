/*
 * Checks the channel link's framing in both directions. SendPacket takes a packet from the link's
 * PacketBuffer, wraps its header, data and a two-byte checksum (low byte first) between 0xC0
 * delimiters, escapes the bytes inside, and writes the frame to a port. DecodeFrame undoes the
 * framing and keeps any bytes after the frame. CheckReply checks a received packet's length and
 * checksum and answers a result byte or one of the codes below. Each test starts from a fresh
 * ChannelLink, and a MemoryPort records every write.
 */
#include "protocol/ChannelLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "support/MemoryPort.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testing_support::MemoryPort;

// Copies into the front of PacketBuffer; bytes past the copied ones keep what the link already
// held.
void fill(protocol::ChannelLink& link, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), link.PacketBuffer.get());
}

TEST(SendPacket, RestartFrameIsByteExact) {
    protocol::ChannelLink link;
    MemoryPort port;
    port.OpenPort();
    fill(link, {0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00});
    // The third argument is the data count; the 8-byte header before the data and the checksum
    // after it are added, 10 + 2 bytes here.
    EXPECT_TRUE(protocol::SendPacket(link, &port, 2));
    ASSERT_EQ(port.sent.size(), 1u);
    // The frame is C0, the ten bytes, the checksum CD 02 low byte first, C0, and then five FF
    // bytes after the frame.
    EXPECT_EQ(port.sent[0], (Bytes{0xC0, 0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00, 0xCD, 0x02, 0xC0,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(SendPacket, ChecksumBytesAreStuffedToo) {
    // Data C0 DB; the packet's own bytes and its checksum go through the stuffing.
    protocol::ChannelLink link;
    MemoryPort port;
    port.OpenPort();
    const Bytes packet = {0x95, 0x00, 0x80, 0x1C, 0x00, 0x00, 0x02, 0x00, 0xC0, 0xDB};
    fill(link, packet);
    protocol::SendPacket(link, &port, 2);
    // The last argument is an inclusive end index, so 9 covers all ten bytes.
    const uint16_t sum = protocol::FrameChecksum(packet.data(), 0, 9);
    // SendPacket also leaves the checksum in PacketBuffer right after the packet.
    EXPECT_EQ(link.PacketBuffer[10], sum & 0xFF);
    EXPECT_EQ(link.PacketBuffer[11], sum >> 8);
    Bytes rx = port.sent.at(0);
    uint16_t count = static_cast<uint16_t>(rx.size());
    uint8_t decoded[32];
    const auto r = protocol::DecodeFrame(rx.data(), count, decoded, sizeof decoded);
    ASSERT_EQ(r.status, 0);
    // Twelve bytes: the ten packet bytes and the checksum, all unescaped again.
    ASSERT_EQ(r.length, 12);
    EXPECT_TRUE(std::equal(packet.begin(), packet.end(), decoded));
    // Only the two delimiters remain as C0, so the data's own C0 went out escaped.
    EXPECT_EQ(std::count(port.sent[0].begin(), port.sent[0].end(), 0xC0), 2);
}

TEST(SendPacket, DataThatCannotFitTheBuffersIsRefused) {
    protocol::ChannelLink link;
    MemoryPort port;
    port.OpenPort();
    // Worst case: every byte needs escaping.
    std::fill_n(link.PacketBuffer.get(), protocol::kPacketBufferSize, 0xC0);
    EXPECT_TRUE(protocol::SendPacket(link, &port, protocol::kMaxPacketData));
    // Even with every byte escaped, the largest data fits the transmit buffer.
    EXPECT_LE(port.sent.at(0).size(), protocol::kTxBufferSize);
    // One byte more throws before anything is written, so the port still holds only the first
    // frame.
    EXPECT_THROW(protocol::SendPacket(link, &port, protocol::kMaxPacketData + 1), std::length_error);
    EXPECT_EQ(port.sent.size(), 1u);
    EXPECT_GE(protocol::kMaxPacketData, 4160u);  // the largest command: header and one 4 KB block
}

TEST(SendPacket, NoPortOrClosedPortSendsNothing) {
    protocol::ChannelLink link;
    MemoryPort closed;
    EXPECT_FALSE(protocol::SendPacket(link, nullptr, 2));
    EXPECT_FALSE(protocol::SendPacket(link, &closed, 2));
    EXPECT_TRUE(closed.sent.empty());
}

TEST(ChannelDecode, DecodesIntoPacketBufferAndKeepsTheRest) {
    protocol::ChannelLink link;
    // The frame is C0 1..7 DB DD C0. The leading 00 is dropped and DB DD becomes DB, which gives 8
    // bytes.
    const Bytes rx = {0x00, 0xC0, 1, 2, 3, 4, 5, 6, 7, 0xDB, 0xDD, 0xC0, 0xC0, 9};
    std::copy(rx.begin(), rx.end(), link.RxBuffer.get());
    uint16_t count = static_cast<uint16_t>(rx.size());
    const auto r = protocol::DecodeFrame(link, count);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.length, 8);
    EXPECT_EQ(link.PacketBuffer[7], 0xDB);
    // The unused C0 and 9 move to the front of RxBuffer, and count drops from 14 to 2.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(link.RxBuffer[0], 0xC0);
    EXPECT_EQ(link.RxBuffer[1], 9);
}

// A reply: code, parameter, selectors, length, data, checksum.
Bytes reply(const Bytes& data) {
    Bytes p(8 + data.size());
    const uint8_t head[] = {
        0x93, 0x05, 0x00, 0x1C, 0x00, 0x00, static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8)};
    std::copy(std::begin(head), std::end(head), p.begin());
    std::copy(data.begin(), data.end(), p.begin() + 8);
    const uint16_t sum = protocol::FrameChecksum(p.data(), 0, static_cast<uint32_t>(p.size() - 1));
    p.push_back(sum & 0xFF);
    p.push_back(sum >> 8);
    return p;
}

TEST(CheckReply, ResultDataAndChecksum) {
    struct Case {
        const char* what;
        Bytes packet;
        uint8_t result;
    };
    Bytes block(4096);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
    Bytes corrupt = reply({0x00});
    // Changing the result byte after the checksum was computed leaves the stored checksum wrong.
    corrupt[8] = 0x01;
    // Eight bytes: offsets 6..7 are both the length field and the checksum of 0..5.
    Bytes eight = {1, 2, 3, 4, 5, 6, 0, 0};
    const uint16_t sum6 = protocol::FrameChecksum(eight.data(), 0, 5);
    // sum6 becomes the length field, and a 1 there would turn this case into the length-1 case
    // below.
    ASSERT_NE(sum6, 1);
    eight[6] = sum6 & 0xFF;
    eight[7] = sum6 >> 8;
    Bytes eightBad = eight;
    // Flipping one bit of the checksum must give the same code as the corrupted reply.
    eightBad[7] ^= 0x40;
    // Length field 1 without room for the code byte: 8 bytes whose checksum
    // over 0..5 is 1, and 10 bytes whose code byte would be the checksum.
    const Bytes eightLengthOne = {0, 0, 0, 0, 0, 1, 1, 0};
    Bytes tenLengthOne = {0x93, 0x05, 0x00, 0x1C, 0x00, 0x00, 1, 0, 0, 0};
    const uint16_t sum8 = protocol::FrameChecksum(tenLengthOne.data(), 0, 7);
    tenLengthOne[8] = sum8 & 0xFF;
    tenLengthOne[9] = sum8 >> 8;
    const Case cases[] = {
        {"result 0x15", reply({0x15}), 0x15},
        {"result 0", reply({0x00}), 0},
        {"result 6", reply({0x06}), 6},
        {"4096 data bytes", reply(block), 0},
        {"bad checksum", corrupt, 0x23},
        {"eight bytes, checksum over 0..5", eight, 0},
        {"eight bytes, checksum wrong", eightBad, 0x23},
        {"too short to carry a checksum", {1, 2, 3}, 0x2A},
        {"length 1 in eight bytes", eightLengthOne, 0x2A},
        {"length 1 without its code byte", tenLengthOne, 0x2A},
    };
    for (const Case& c : cases) {
        // A new link for each case, so no earlier case's bytes linger in PacketBuffer past the
        // packet.
        protocol::ChannelLink link;
        fill(link, c.packet);
        EXPECT_EQ(protocol::CheckReply(link, static_cast<uint16_t>(c.packet.size())), c.result) << c.what;
    }
}

}  // namespace
