#pragma once
// The identification exchange that makes a unit online: a raw request
// without the packet layout, answered with a frame that carries the unit's
// model and firmware text.
#include <cstdint>
#include <string>

#include "protocol/Channel.h"

namespace protocol {

// A raw frame of the request bytes A3 A5 35.
inline constexpr uint8_t kIdentifyRequest[] = {0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr char kModelName[] = "Rombex200ZOZ";

void SendIdentify(Channel& channel);

struct IdentifyReply {
    bool Decoded = false;  // false: no whole frame yet; wait for the unit's real answer
    std::string Text;      // the identification text; empty when the reply is not one
    bool FromOurModel() const { return Text.starts_with(kModelName); }
};

// Decodes the buffered frame of the channel and reads its identification.
IdentifyReply ReadIdentifyReply(Channel& channel);

}  // namespace protocol
