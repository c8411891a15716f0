#include "protocol/LinkReceive.h"

#include <cstring>

namespace protocol {

bool AppendReceived(Channel& channel, const uint8_t* data, uint16_t length) {
    ChannelLink& link = channel.Link;
    channel.Op.TimeoutTicks = kReceiveTimeoutTicks;
    size_t count = length;
    if (link.RxCount > kRxBufferSize || count > kRxBufferSize - link.RxCount) {
        link.RxCount = 0;
        if (count > kRxBufferSize) {
            data += count - kRxBufferSize;
            count = kRxBufferSize;
        }
    }
    if (count > 0) std::memcpy(link.RxBuffer.get() + link.RxCount, data, count);
    link.RxCount = static_cast<uint16_t>(link.RxCount + count);
    return FrameComplete(link.RxBuffer.get(), link.RxCount);
}

}  // namespace protocol
