#include "protocol/LinkReceive.h"

#include <algorithm>
#include <cstring>

namespace protocol {

bool AppendReceived(Channel& channel, const uint8_t* data, uint16_t length) {
    ChannelLink& link = channel.Link;
    size_t count = length;
    if (link.RxCount > kRxBufferSize || count > kRxBufferSize - link.RxCount) {
        // More than any frame without its end: a unit that streams bytes
        // without a delimiter must not hold the operation off its time-out.
        link.RxOverflowed = true;
        link.RxCount = 0;
        if (count > kRxBufferSize) {
            data += count - kRxBufferSize;
            count = kRxBufferSize;
        }
    }
    if (!link.RxOverflowed) channel.Op.TimeoutTicks = kReceiveTimeoutTicks;
    if (count > 0) std::memcpy(link.RxBuffer.get() + link.RxCount, data, count);
    link.RxCount = static_cast<uint16_t>(link.RxCount + count);
    const bool complete = FrameComplete(link.RxBuffer.get(), link.RxCount);
    if (complete) link.RxOverflowed = false;
    return complete;
}

bool TakesFollowingFrames(const Channel& channel) {
    return channel.Link.ReplyOnDelimiter || (channel.ChannelOnline && !channel.Op.ChannelBusy);
}

bool TakeNextFrame(Channel& channel) {
    ChannelLink& link = channel.Link;
    const uint16_t left = std::min<uint16_t>(link.RxLeft, static_cast<uint16_t>(kRxBufferSize));
    link.RxLeft = 0;
    if (left == 0 || !TakesFollowingFrames(channel)) return false;
    if (link.ReplyOnDelimiter) {
        link.RxCount = left;
        return FrameComplete(link.RxBuffer.get(), left);
    }
    if (!FrameComplete(link.RxBuffer.get(), left)) return false;
    link.RxCount = left;
    return true;
}

bool DropStrayFrame(Channel& channel) {
    ChannelLink& link = channel.Link;
    if (!link.ReplyOnDelimiter || link.RxArrived >= link.LastSent) return false;
    if (channel.ChannelOnline && !channel.Op.ChannelBusy) return false;  // no reply awaited
    const uint8_t* rx = link.RxBuffer.get();
    const uint8_t* end = rx + std::min<size_t>(link.RxCount, kRxBufferSize);
    // The frame's bounds as the decoding finds them: the first delimiter
    // (doubled or not) opens it, the next one closes it.
    const uint8_t* open = std::find(rx, end, kFrameEnd);
    if (open == end) return false;
    const uint8_t* body = open + 1;
    if (body != end && *body == kFrameEnd) ++body;
    const uint8_t* close = std::find(body, end, kFrameEnd);
    if (close == end) return false;
    const size_t left = static_cast<size_t>(end - (close + 1));
    std::memmove(link.RxBuffer.get(), close + 1, left);
    link.RxLeft = static_cast<uint16_t>(left);
    link.RxCount = 0;
    return true;
}

}  // namespace protocol
