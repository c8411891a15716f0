#pragma once
// Command packets built by hand from the wire layout, for driving the
// simulated units in tests.
#include <cstdint>
#include <vector>

#include "sim/Unit.h"

namespace simtest {

using Bytes = std::vector<uint8_t>;

// Selector bytes at offsets 3..5: DeviceTag, ChipCode, TypeIndex.
constexpr uint8_t kSelectors[3] = {0x1C, 0x10, 0x00};

// A packet: code, parameter, selectors, length, data, checksum.
Bytes Packet(uint8_t code, uint16_t parameter, const Bytes& data);

struct HeaderFields {
    uint16_t flashKB = 16;
    uint8_t autoDetect = 0x0F;
    uint8_t linkFlags = 0x7C;
    uint8_t blankFlags = 0;
    uint8_t protectByte = 0;
    uint16_t dataSize = 0;
    uint32_t flashStart = 0;
    uint16_t chipInDelay = 16;
};

// The 64-byte chip parameter header.
Bytes Header(const HeaderFields& fields = {});

struct BlockFields {
    HeaderFields header;
    uint8_t serialOn = 0;
    uint16_t serialStep = 1;
    uint32_t serialAddress = 0xFFFFFFFF;
    uint32_t serialStart = 0;
    uint8_t optionFill = 0xFF;
};

// The 512-byte programming configuration block with its two checks.
Bytes ConfigBlock(const BlockFields& fields = {});

// Both copies of block, plus otp bytes, masked with the key for parameter.
Bytes ConfigPacket(const Bytes& block, uint16_t parameter = 0, const Bytes& otp = {});

// The packet of the first emission (empty when there is none).
Bytes FirstPacket(const std::vector<sim::Emission>& emissions);
// The result byte of a one-byte reply; -1 when the reply is not one.
int ResultOf(const std::vector<sim::Emission>& emissions);

// Hands a packet to a unit as a decoded frame.
std::vector<sim::Emission> Send(sim::Unit& unit, const Bytes& packet);

// RAM code, configuration and every image block of a job: afterwards the
// unit holds a complete download. image holds flashKB * 1024 bytes.
void Download(sim::Unit& unit, const BlockFields& fields, const Bytes& image);

}  // namespace simtest
