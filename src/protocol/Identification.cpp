#include "protocol/Identification.h"

#include <algorithm>
#include <cstring>

namespace protocol {

namespace {

constexpr uint8_t kIdentifyTag[] = {0xA3, 0xA5, 0x35};
// The identification text: packet offsets 22..72, printable ASCII only.
constexpr size_t kIdTextFirst = 22;
constexpr size_t kIdTextEnd = 73;

// The text ends at the first byte outside 0x20..0x7F or at the end of the
// decoded reply, whichever comes first.
std::string IdentificationText(const uint8_t* packet, size_t length) {
    std::string text;
    for (size_t i = kIdTextFirst; i < std::min(kIdTextEnd, length); ++i) {
        if (packet[i] < 0x20 || packet[i] > 0x7F) break;
        text += static_cast<char>(packet[i]);
    }
    return text;
}

}  // namespace

void SendIdentify(Channel& channel) { channel.Send(kIdentifyRequest, sizeof kIdentifyRequest); }

IdentifyReply ReadIdentifyReply(Channel& channel) {
    IdentifyReply reply;
    uint16_t count = channel.Link.RxCount;
    const DecodeStatus decoded = DecodeFrame(channel.Link, count);
    if (decoded.status != 0) return reply;
    reply.Decoded = true;
    const uint8_t* packet = channel.Link.PacketBuffer.get();
    const bool tagged = std::memcmp(packet, kIdentifyTag, sizeof kIdentifyTag) == 0 && packet[3] != 0;
    if (tagged) reply.Text = IdentificationText(packet, decoded.length);
    return reply;
}

}  // namespace protocol
