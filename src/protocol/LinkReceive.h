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

// Whether the channel takes the frames a delivery carries behind the one
// being handled: only while it is online without a running operation (the
// units' own reports follow each other closely and a host that reads late
// gets two in one delivery). During an operation the rest of a delivery is
// dropped, so a stray frame is never taken for the reply to the command
// the handler sends next. With ReplyOnDelimiter always: a delivery then
// ends at a frame's end rather than at quiet line, and DropStrayFrame
// keeps stray frames out instead.
bool TakesFollowingFrames(const Channel& channel);

// After a delivery's frame has been handled (and the buffer emptied), for a
// channel that took following frames before it: whether another whole
// frame came behind it, which is then buffered for handling. An unfinished
// frame is dropped, except with ReplyOnDelimiter, where it stays buffered
// for the deliveries that complete it.
bool TakeNextFrame(Channel& channel);

// With ReplyOnDelimiter, on a channel that waits for a reply (an operation
// runs, or the unit is not yet online): when the whole frame at the start
// of the buffer arrived before the last request was handed to the port, it
// cannot be that request's reply. It is dropped as a frame behind the
// reply of a delivery is dropped, its following bytes left for
// TakeNextFrame as after a handled frame, and the result is true.
bool DropStrayFrame(Channel& channel);

// Empties the receive buffer when the frame's handler is done, even when it
// fails.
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
