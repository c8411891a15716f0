#pragma once
// A channel's link buffers, allocated once for the life of the program so
// that no packet allocates, and the framing steps that work on them.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "protocol/Frame.h"
#include "serial/Port.h"

namespace protocol {

constexpr size_t kPacketBufferSize = 16384;
constexpr size_t kTxBufferSize = 16384;
constexpr size_t kRxBufferSize = 15360;

// Packet layout: code, parameter, three selector bytes, data length N, the
// N data bytes at offset 8, then the checksum.
constexpr size_t kPacketHeaderSize = 8;
constexpr size_t kPacketOverhead = kPacketHeaderSize + 2;
// The largest N whose packet fits PacketBuffer and whose frame fits
// TxBuffer even with every byte escaped.
constexpr size_t kMaxPacketData = (kTxBufferSize - MaxFrameSize(0)) / 2 - kPacketOverhead;
static_assert(MaxFrameSize(kMaxPacketData + kPacketOverhead) <= kTxBufferSize);
static_assert(kMaxPacketData + kPacketOverhead <= kPacketBufferSize);

struct ChannelLink {
    std::unique_ptr<uint8_t[]> PacketBuffer{new uint8_t[kPacketBufferSize]()};  // packet being built / last reply
    std::unique_ptr<uint8_t[]> TxBuffer{new uint8_t[kTxBufferSize]()};          // encoded frame handed to the port
    std::unique_ptr<uint8_t[]> RxBuffer{new uint8_t[kRxBufferSize]()};          // received bytes not yet consumed
    uint16_t RxCount = 0;
    // The unit has sent more than RxBuffer holds since the last whole frame:
    // its deliveries no longer restart the time-out.
    bool RxOverflowed = false;
    uint16_t ReplyLength = 0;  // decoded length of the reply in PacketBuffer
    // Bytes the last decoded frame's delivery carried behind it, moved to
    // the start of RxBuffer by the decoding.
    uint16_t RxLeft = 0;
    // The port hands a frame over as soon as its closing delimiter has come
    // (link/replyOnDelimiter): deliveries no longer end at quiet line, so
    // the bytes behind a frame are kept and the send and arrival times tell
    // a stray frame from a reply (LinkReceive.h).
    bool ReplyOnDelimiter = false;
    serial::Stamp LastSent{};   // when the last frame was handed to the port
    serial::Stamp RxArrived{};  // when the latest delivery was read from the line
};

// The common tail of every command sender: PacketBuffer offsets 0..7+N are
// filled; stores the checksum at 8+N (low byte first), frames the N + 10
// packet bytes into TxBuffer and hands them to the port (LastSent: now). Returns what the
// port's SendData returned (false also without a port). Throws
// std::length_error when N exceeds kMaxPacketData.
bool SendPacket(ChannelLink& link, serial::Port* port, size_t N);

// Decodes the first frame of RxBuffer[0..count) into PacketBuffer; count is
// a copy of RxCount that the consumed bytes are taken from. RxLeft becomes
// what is left of it.
DecodeStatus DecodeFrame(ChannelLink& link, uint16_t& count);

// Checks the decoded reply of length L in PacketBuffer: FrameChecksumError
// when its checksum does not match, the unit's result code when the reply
// carries one data byte (FrameFormatError when it declares one but is too
// short to hold it), else 0 (a data reply counts as success).
uint8_t CheckReply(const ChannelLink& link, uint16_t L);

}  // namespace protocol
