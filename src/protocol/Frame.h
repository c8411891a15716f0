#pragma once
// The byte-stuffed frame every packet travels in, and its 16-bit checksum.
// Shared by the front-end's channels and by the unit simulator.
#include <cstddef>
#include <cstdint>

#include "records/PacketCheck.h"
#include "records/PacketCodes.h"

namespace protocol {

constexpr uint8_t kFrameEnd = 0xC0;
constexpr uint8_t kFrameEsc = 0xDB;
constexpr uint8_t kFrameEscEnd = 0xDC;
constexpr uint8_t kFrameEscEsc = 0xDD;
constexpr size_t kFrameTrailerFill = 5;  // 0xFF bytes after the closing delimiter

// Link result codes.
constexpr uint8_t FrameIncomplete = records::packet::kLinkIncomplete;
constexpr uint8_t FrameChecksumError = records::packet::kLinkChecksumError;
constexpr uint8_t FrameFormatError = records::packet::kLinkFormatError;

// Checksum over buffer[first..last]; 0 when first > last or an index is
// beyond 0xFFFFFF.
using records::FrameChecksum;

// Largest frame for a packet of count bytes (every byte escaped).
constexpr size_t MaxFrameSize(size_t count) { return 2 * count + 2 + kFrameTrailerFill; }

// Writes the frame for count packet bytes; returns its length. The
// destination must hold MaxFrameSize(count) bytes.
size_t EncodeFrame(const uint8_t* source, size_t count, uint8_t* destination);

// True when the bytes hold a 0xC0 and, after it, another 0xC0.
bool FrameComplete(const uint8_t* buffer, size_t count);

struct DecodeStatus {
    uint8_t status = 0;   // 0, FrameIncomplete or FrameFormatError
    uint16_t length = 0;  // decoded packet length
};

// Decodes the first frame in rx[0..count) into packet (at most
// packetCapacity bytes; a longer frame is a format error). When a frame is
// consumed (closing delimiter or bad escape), the bytes after it move to
// the front of rx and count becomes their number; an incomplete frame
// leaves rx and count as they were.
DecodeStatus DecodeFrame(uint8_t* rx, uint16_t& count, uint8_t* packet, size_t packetCapacity);

}  // namespace protocol
