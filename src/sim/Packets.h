#pragma once
// The packets a unit sends: results, data, its identity and report frames,
// and what it hands to the line (an emission).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<uint8_t>;

constexpr size_t kPacketHeaderSize = 8;  // code, parameter, selectors, length
constexpr size_t kPacketOverhead = 10;   // header and checksum
constexpr size_t kIdentityTextOffset = 22;
constexpr size_t kIdentityTextField = 51;   // offsets 22..72, zero-terminated
constexpr size_t kIdentityData = 72;        // data bytes of the identification reply
constexpr uint8_t kIdentityPresent = 0x02;  // offset 3: nonzero for a working unit
constexpr uint8_t kReportCode = 0xA5;       // offset 0 of a report frame

// The three bytes of the identification request (a raw frame).
constexpr uint8_t kIdentifyRequest[3] = {0xA3, 0xA5, 0x35};

// What a unit hands to its line at a moment after it took a command.
struct Emission {
    enum class Kind { Packet, Raw, Hangup };
    Kind kind = Kind::Packet;
    std::chrono::microseconds after{0};
    Bytes bytes;  // Packet: sealed packet, framed on the way out; Raw: sent as they stand
};

// Stores the checksum over all bytes but the last two into the last two.
void SealPacket(Bytes& packet);

// A reply to the command whose first eight bytes are command (code,
// parameter and selectors are echoed), carrying count data bytes.
Bytes ReplyPacket(const uint8_t* command, const uint8_t* data, size_t count);
Bytes ResultPacket(const uint8_t* command, uint8_t result);

Bytes IdentityPacket(const std::string& identityText, int unitIndex);

// A report frame: bytes 0..7 add up to 0 modulo 256 (byte 7 balances them).
Bytes ReportPacket(uint8_t step, uint8_t result, uint16_t position, uint16_t size);

// The wire bytes of a packet's frame.
Bytes FrameBytes(const Bytes& packet);

}  // namespace sim
