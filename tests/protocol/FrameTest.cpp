/*
 * Tests the framing layer. A 16-bit checksum is stored low byte first. SLIP-style stuffing turns
 * 0xC0 into DB DC and 0xDB into DB DD inside 0xC0 delimiters, followed by five 0xFF bytes.
 * DecodeFrame takes the byte count by reference, so it both reads the buffer and moves the
 * unconsumed bytes to its front, with status 0 for a packet, 0x20 for no complete frame yet and
 * 0x2A for a bad one.
 */
#include "protocol/Frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Frame, ChecksumVectors) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    // For "abc" over indices 0 to 2 the sum is 0x2543. First greater than last gives 0, and so
    // does an end index as large as 0x1000000.
    EXPECT_EQ(protocol::FrameChecksum(abc, 0, 2), 0x2543);
    EXPECT_EQ(protocol::FrameChecksum(abc, 2, 1), 0);  // first > last
    EXPECT_EQ(protocol::FrameChecksum(abc, 0, 0x1000000), 0);
}

// Twelve packet bytes become nineteen on the wire: delimiter, packet, delimiter and five 0xFF
// bytes.
TEST(Frame, RestartFrameIsByteExact) {
    // Restart packet: two data bytes 00 00, checksum CD 02.
    const Bytes packet = {0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00};
    const uint16_t sum = protocol::FrameChecksum(packet.data(), 0, 9);
    EXPECT_EQ(sum, 0x02CD);
    Bytes full = packet;
    full.push_back(sum & 0xFF);
    full.push_back(sum >> 8);
    Bytes out(protocol::MaxFrameSize(full.size()));
    out.resize(protocol::EncodeFrame(full.data(), full.size(), out.data()));
    EXPECT_EQ(out, (Bytes{0xC0, 0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00, 0xCD, 0x02, 0xC0, 0xFF,
                          0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(Frame, EscapesDelimiterAndEscape) {
    const Bytes packet = {0x01, 0xC0, 0xDB, 0x02};
    Bytes out(protocol::MaxFrameSize(packet.size()));
    out.resize(protocol::EncodeFrame(packet.data(), packet.size(), out.data()));
    // Each escaped byte costs one extra byte, so four packet bytes become 13 on the wire.
    EXPECT_EQ(out, (Bytes{0xC0, 0x01, 0xDB, 0xDC, 0xDB, 0xDD, 0x02, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

struct DecodeCase {
    const char* what;
    Bytes rx;
    uint8_t status;
    uint16_t length;
    Bytes rest;  // what stays in the buffer
};

// When no whole frame is present (0x20), the buffer is left untouched. A bad escape discards the
// bytes through it and keeps the rest. A frame under eight bytes still reports its length with
// 0x2A. Leading garbage and a doubled opener are skipped, and the closing delimiter is consumed.
TEST(Frame, Decoding) {
    const DecodeCase cases[] = {
        {"doubled delimiter alone", {0xC0, 0xC0}, 0x20, 0, {0xC0, 0xC0}},
        {"bad escape", {0xC0, 1, 2, 0xDB, 0x41, 7, 8}, 0x2A, 0, {7, 8}},
        {"seven bytes", {0xC0, 1, 2, 3, 4, 5, 6, 7, 0xC0, 0xFF}, 0x2A, 7, {0xFF}},
        {"eight bytes", {0xC0, 1, 2, 3, 4, 5, 6, 7, 8, 0xC0}, 0, 8, {}},
        {"garbage first, doubled opener",
         {9, 9, 0xC0, 0xC0, 1, 2, 3, 4, 5, 6, 7, 0xDB, 0xDC, 0xC0, 0xC0, 5},
         0,
         8,
         {0xC0, 5}},
        {"no delimiter", {1, 2, 3}, 0x20, 0, {1, 2, 3}},
        {"open only", {0xC0, 1, 2}, 0x20, 0, {0xC0, 1, 2}},
    };
    for (const auto& c : cases) {
        Bytes rx = c.rx;
        uint16_t count = static_cast<uint16_t>(rx.size());
        uint8_t packet[64] = {};
        auto r = protocol::DecodeFrame(rx.data(), count, packet, sizeof packet);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.length, c.length) << c.what;
        // The first count bytes of rx are what the decoder left for the next call.
        EXPECT_EQ(Bytes(rx.begin(), rx.begin() + count), c.rest) << c.what;
    }
}

TEST(Frame, DecodedEscapesAndCompleteness) {
    Bytes rx = {0xC0, 1, 0xDB, 0xDC, 0xDB, 0xDD, 4, 5, 6, 7, 8, 0xC0};
    // A frame is complete only once its closing delimiter has arrived.
    EXPECT_TRUE(protocol::FrameComplete(rx.data(), rx.size()));
    EXPECT_FALSE(protocol::FrameComplete(rx.data(), rx.size() - 1));
    uint16_t count = static_cast<uint16_t>(rx.size());
    uint8_t packet[16];
    auto r = protocol::DecodeFrame(rx.data(), count, packet, sizeof packet);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(Bytes(packet, packet + r.length), (Bytes{1, 0xC0, 0xDB, 4, 5, 6, 7, 8}));
}

// Thirty-eight payload bytes exceed the 16-byte packet buffer, which is reported as a format error
// rather than written past.
TEST(Frame, OversizedFrameIsAFormatErrorNotAnOverrun) {
    Bytes rx(40, 0x11);
    rx.front() = 0xC0;
    rx.back() = 0xC0;
    uint16_t count = static_cast<uint16_t>(rx.size());
    uint8_t packet[16];
    EXPECT_EQ(protocol::DecodeFrame(rx.data(), count, packet, sizeof packet).status, 0x2A);
}

}  // namespace
