#pragma once
// The packets the front-end sends to a programmer unit: the codes, sizes and
// layout shared with the read-back steps and the firmware upgrade
// (records/PacketCodes.h), and the two fixed frames only the channels send.
#include <cstddef>
#include <cstdint>

#include "records/PacketCodes.h"

namespace protocol {

using namespace records::packet;

// The identification request: a raw frame without checksum or escaping.
constexpr uint8_t kIdentifyFrame[10] = {0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The restart packet is fixed: "REST" and 0xA8 stand where parameter and
// selectors usually are, two zero data bytes and the checksum.
constexpr uint8_t kRestartPacket[12] = {0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00, 0xCD, 0x02};

}  // namespace protocol
