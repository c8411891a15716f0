/*
 * Builds the packets a unit sends: an eight-byte header (six bytes echoed, a little-endian
 * length), the data, then a two-byte checksum that SealPacket writes low byte first. Report frames
 * also carry a balancing byte in their header, and FrameBytes turns any packet into its wire
 * bytes.
 */
#include "sim/Packets.h"

#include <algorithm>
#include <cstring>

#include "protocol/Frame.h"

namespace sim {

// The packet needs at least three bytes; the checksum's low byte goes at n-2 and its high byte at
// n-1.
void SealPacket(Bytes& packet) {
    const size_t n = packet.size();
    const uint16_t sum = protocol::FrameChecksum(packet.data(), 0, static_cast<uint32_t>(n - 3));
    packet[n - 2] = static_cast<uint8_t>(sum & 0xFF);
    packet[n - 1] = static_cast<uint8_t>(sum >> 8);
}

Bytes ReplyPacket(const uint8_t* command, const uint8_t* data, size_t count) {
    // With one data byte, as ResultPacket sends, the packet is 11 bytes long and p[6] is 1.
    Bytes p(count + kPacketOverhead, 0);
    std::memcpy(p.data(), command, 6);
    p[6] = static_cast<uint8_t>(count & 0xFF);
    p[7] = static_cast<uint8_t>(count >> 8);
    if (count) std::memcpy(p.data() + kPacketHeaderSize, data, count);
    SealPacket(p);
    return p;
}

Bytes ResultPacket(const uint8_t* command, uint8_t result) { return ReplyPacket(command, &result, 1); }

Bytes IdentityPacket(const std::string& identityText, int unitIndex) {
    Bytes p(kIdentityData + kPacketOverhead, 0);
    p[0] = kIdentifyRequest[0];
    p[1] = kIdentifyRequest[1];
    p[2] = kIdentifyRequest[2];
    p[3] = kIdentityPresent;
    p[6] = static_cast<uint8_t>(kIdentityData);
    p[8] = static_cast<uint8_t>(unitIndex);
    // At most 50 text bytes are copied, so the field's last byte stays zero as the terminator.
    const size_t n = std::min(identityText.size(), kIdentityTextField - 1);
    std::memcpy(p.data() + kIdentityTextOffset, identityText.data(), n);
    SealPacket(p);
    return p;
}

Bytes ReportPacket(uint8_t step, uint8_t result, uint16_t position, uint16_t size) {
    Bytes p(kPacketOverhead, 0);
    p[0] = kReportCode;
    p[1] = step;
    p[2] = result;
    p[3] = static_cast<uint8_t>(position & 0xFF);
    p[4] = static_cast<uint8_t>(position >> 8);
    p[5] = static_cast<uint8_t>(size & 0xFF);
    p[6] = static_cast<uint8_t>(size >> 8);
    uint8_t sum = 0;
    for (size_t i = 0; i < 7; ++i) sum = static_cast<uint8_t>(sum + p[i]);
    // The negated sum balances the header: if bytes 0..6 add up to 0x37, byte 7 is 0xC9 and the
    // eight add to 0x100, which is 0 modulo 256.
    p[7] = static_cast<uint8_t>(-sum);
    SealPacket(p);
    return p;
}

Bytes FrameBytes(const Bytes& packet) {
    // Sized for the worst case of encoding, then cut to the length EncodeFrame reports.
    Bytes wire(protocol::MaxFrameSize(packet.size()));
    wire.resize(protocol::EncodeFrame(packet.data(), packet.size(), wire.data()));
    return wire;
}

}  // namespace sim
