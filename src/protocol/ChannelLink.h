#pragma once
// A channel's link buffers, allocated once for the life of the program so
// that no packet allocates.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace protocol {

constexpr size_t kPacketBufferSize = 16384;
constexpr size_t kTxBufferSize = 16384;
constexpr size_t kRxBufferSize = 15360;

struct ChannelLink {
    std::unique_ptr<uint8_t[]> PacketBuffer{new uint8_t[kPacketBufferSize]()};  // packet being built / last reply
    std::unique_ptr<uint8_t[]> TxBuffer{new uint8_t[kTxBufferSize]()};          // encoded frame handed to the port
    std::unique_ptr<uint8_t[]> RxBuffer{new uint8_t[kRxBufferSize]()};          // received bytes not yet consumed
    uint16_t RxCount = 0;
};

}  // namespace protocol
