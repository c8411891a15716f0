#pragma once
// Received bytes of a channel: reassembly into the channel's receive buffer.
#include <cstdint>

#include "protocol/Channel.h"

namespace protocol {

// Every delivery restarts the channel's time-out: 10 s of 10 ms ticks.
inline constexpr uint16_t kReceiveTimeoutTicks = 1000;

// Appends a delivery to the channel's receive buffer and restarts its
// time-out; true when a whole frame is now buffered. A unit that sends more
// than the buffer holds without completing a frame loses what it sent
// before (the buffer keeps the newest bytes); from then until a whole frame
// is buffered its deliveries do not restart the time-out, so an endless
// stream without a frame end times out.
bool AppendReceived(Channel& channel, const uint8_t* data, uint16_t length);

// Empties the receive buffer when the frame's handler is done, even when it
// fails: exactly one frame is handled per delivery.
class FrameHandled {
public:
    explicit FrameHandled(Channel& channel) : count_(channel.Link.RxCount) {}
    ~FrameHandled() { count_ = 0; }
    FrameHandled(const FrameHandled&) = delete;
    FrameHandled& operator=(const FrameHandled&) = delete;

private:
    uint16_t& count_;
};

}  // namespace protocol
