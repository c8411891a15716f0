/*
 * Builds command packets, parameter headers and configuration blocks byte by byte at fixed
 * offsets, then uses them to drive a unit through a full download. Packet is the common wrapper.
 * Header and ConfigBlock make data that ConfigPacket doubles, masks and wraps, and Send hands the
 * result to the unit's HandleFrame as a clean frame. Download chains the RAM code, configuration
 * and image block commands, and ResultOf checks each one-byte result.
 */
#include "SimTestPackets.h"

#include <gtest/gtest.h>

#include <cstring>

#include "protocol/Frame.h"

namespace simtest {

namespace {

void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

Bytes Packet(uint8_t code, uint16_t parameter, const Bytes& data) {
    // There are eight bytes before the data and two checksum bytes after it, so empty data gives a
    // 10-byte packet.
    Bytes p(data.size() + 10, 0);
    p[0] = code;
    Put16(p, 1, parameter);
    std::memcpy(&p[3], kSelectors, 3);
    Put16(p, 6, static_cast<uint16_t>(data.size()));
    if (!data.empty()) std::memcpy(&p[8], data.data(), data.size());
    // The checksum covers bytes 0 through data.size()+7, which is everything before the checksum
    // itself.
    Put16(p, data.size() + 8, protocol::FrameChecksum(p.data(), 0, static_cast<uint32_t>(data.size() + 7)));
    return p;
}

Bytes Header(const HeaderFields& f) {
    Bytes h(64, 0);
    h[3] = kSelectors[0];
    h[4] = kSelectors[1];
    h[5] = kSelectors[2];
    h[6] = 0x77;  // the random bytes
    h[7] = f.autoDetect;
    h[10] = 0x12;
    h[11] = 0x34;
    // For the default 16 KB, offset 16 holds 16384 and offset 20 holds 16.
    Put32(h, 16, f.flashKB * 1024u);
    Put16(h, 20, f.flashKB);
    Put16(h, 22, 0xFFFF);
    Put16(h, 24, 0xFFFF);
    Put16(h, 26, f.dataSize);
    h[29] = 1;
    h[32] = f.linkFlags;
    h[35] = 0x80;
    h[36] = f.blankFlags;
    Put32(h, 38, f.flashStart);
    Put16(h, 44, f.chipInDelay);
    h[61] = f.protectByte;
    return h;
}

Bytes ConfigBlock(const BlockFields& f) {
    Bytes b(512, 0);
    b[0] = 'Z';
    b[1] = 'W';
    b[2] = 'L';
    b[3] = 'P';
    const Bytes h = Header(f.header);
    std::memcpy(&b[4], h.data(), h.size());
    b[68] = f.serialOn;
    b[69] = 4;
    Put16(b, 70, f.serialStep);
    Put32(b, 72, f.serialAddress);
    Put32(b, 76, f.serialStart);
    Put32(b, 86, 0xFFFFFFFF);
    std::memset(&b[112], f.optionFill, 128);
    std::memcpy(&b[240], "HC32F030F8", 10);
    b[256] = '?';
    for (size_t i = 304; i < 508; ++i) b[i] = static_cast<uint8_t>(i * 13);
    // The packet-style check covers bytes 0..507. The plain 16-bit byte sum at 510 covers bytes
    // 0..509, the first check included, so the first check must be written before the second.
    Put16(b, 508, protocol::FrameChecksum(b.data(), 0, 507));
    uint16_t sum = 0;
    for (size_t i = 0; i < 510; ++i) sum = static_cast<uint16_t>(sum + b[i]);
    Put16(b, 510, sum);
    return b;
}

Bytes ConfigPacket(const Bytes& block, uint16_t parameter, const Bytes& otp) {
    Bytes data = block;
    // Two identical copies of the block, followed by the otp bytes.
    data.insert(data.end(), block.begin(), block.end());
    data.insert(data.end(), otp.begin(), otp.end());
    // With parameter 0 the even-position key is 0xBA and the odd-position key is 0xC5. The top bit
    // of each key is always set.
    const uint8_t even = static_cast<uint8_t>(((parameter & 0xFF) ^ 0x3A) | 0x80);
    const uint8_t odd = static_cast<uint8_t>(((parameter >> 8) ^ 0xC5) | 0x80);
    // Parity is counted from the start of the data, across the whole buffer through the otp bytes.
    for (size_t i = 0; i < data.size(); ++i) data[i] ^= i % 2 == 0 ? even : odd;
    return Packet(0x53, parameter, data);
}

Bytes FirstPacket(const std::vector<sim::Emission>& emissions) {
    // Only the first emission is looked at. A non-packet first emission gives an empty result even
    // if packets follow it.
    if (emissions.empty() || emissions[0].kind != sim::Emission::Kind::Packet) return {};
    return emissions[0].bytes;
}

int ResultOf(const std::vector<sim::Emission>& emissions) {
    const Bytes p = FirstPacket(emissions);
    // Accepts only an 11-byte packet whose length field is 1.
    if (p.size() != 11 || p[6] != 1 || p[7] != 0) return -1;
    return p[8];
}

std::vector<sim::Emission> Send(sim::Unit& unit, const Bytes& packet) {
    // Passes status 0, the value Decode treats as a clean frame.
    return unit.HandleFrame(0, packet.data(), packet.size());
}

void Download(sim::Unit& unit, const BlockFields& fields, const Bytes& image) {
    // An ASSERT failure returns from Download at once, so the remaining steps are skipped.
    ASSERT_EQ(ResultOf(Send(unit, Packet(0xA3, 0, Bytes(4096, 0xFF)))), 0);
    ASSERT_EQ(ResultOf(Send(unit, ConfigPacket(ConfigBlock(fields)))), 0);
    // For 16 KB this sends blocks at 0, 4, 8 and 12 KB. Bytes past the end of image stay 0xFF.
    for (uint16_t kb = 0; kb < fields.header.flashKB; kb += 4) {
        Bytes block(4096, 0xFF);
        for (size_t i = 0; i < 4096 && kb * 1024u + i < image.size(); ++i) block[i] = image[kb * 1024u + i];
        ASSERT_EQ(ResultOf(Send(unit, Packet(0x55, kb, block))), 0) << "block " << kb;
    }
    ASSERT_TRUE(unit.DownloadReady());
}

}  // namespace simtest
