#include "protocol/ChannelLink.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

namespace protocol {

bool SendPacket(ChannelLink& link, serial::Port* port, size_t N) {
    if (N > kMaxPacketData)
        throw std::length_error("Packet data of " + std::to_string(N) + " bytes exceeds the link buffers");
    uint8_t* packet = link.PacketBuffer.get();
    const size_t end = kPacketHeaderSize + N;
    const uint16_t sum = FrameChecksum(packet, 0, static_cast<uint32_t>(end - 1));
    packet[end] = static_cast<uint8_t>(sum);
    packet[end + 1] = static_cast<uint8_t>(sum >> 8);
    const size_t length = EncodeFrame(packet, end + 2, link.TxBuffer.get());
    link.LastSent = std::chrono::steady_clock::now();
    return port && port->SendData(link.TxBuffer.get(), static_cast<uint16_t>(length));
}

DecodeStatus DecodeFrame(ChannelLink& link, uint16_t& count) {
    count = static_cast<uint16_t>(std::min<size_t>(count, kRxBufferSize));
    const uint16_t before = count;
    const DecodeStatus status = DecodeFrame(link.RxBuffer.get(), count, link.PacketBuffer.get(), kPacketBufferSize);
    // Only bytes behind a consumed frame follow it; an unfinished frame
    // consumes nothing and leaves nothing to take after it.
    link.RxLeft = count < before ? count : 0;
    return status;
}

uint8_t CheckReply(const ChannelLink& link, uint16_t L) {
    // A decoded reply is at least a packet header long; anything shorter
    // has no checksum to check.
    if (L < kPacketHeaderSize || L > kPacketBufferSize) return FrameFormatError;
    const uint8_t* packet = link.PacketBuffer.get();
    const uint16_t expected = static_cast<uint16_t>(packet[L - 2] | packet[L - 1] << 8);
    if (FrameChecksum(packet, 0, L - 3u) != expected) return FrameChecksumError;
    const uint16_t declared = static_cast<uint16_t>(packet[6] | packet[7] << 8);
    if (declared != 1) return 0;
    // A result code needs its byte between the header and the checksum; a
    // shorter reply would hand over a stale byte or half of its checksum.
    if (L < kPacketHeaderSize + 1 + 2) return FrameFormatError;
    return packet[kPacketHeaderSize];
}

}  // namespace protocol
