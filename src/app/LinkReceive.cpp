// Received bytes of the four channels: reassembly and hand-over of frames.
#include <cstring>

#include "app/MainForm.h"

namespace app {

namespace {

// Every delivery restarts the channel's time-out: 10 s of 10 ms ticks.
constexpr int kReceiveTimeoutTicks = 1000;

// RxCount returns to 0 once a frame was handled, even when its handler fails:
// exactly one frame is handled per delivery.
struct RxReset {
    uint16_t& count;
    ~RxReset() { count = 0; }
};

}  // namespace

void MainForm::PortCommReceiveData(int channelNumber, const uint8_t* Buffer, uint16_t BufferLength) {
    Channel& ch = channel(channelNumber);
    protocol::ChannelLink& link = ch.Link;
    ch.TimeoutTicks = kReceiveTimeoutTicks;

    // A unit that sends more than the buffer holds without completing a
    // frame loses what it sent before; the buffer keeps the newest bytes.
    size_t length = BufferLength;
    if (link.RxCount > protocol::kRxBufferSize || length > protocol::kRxBufferSize - link.RxCount) {
        link.RxCount = 0;
        if (length > protocol::kRxBufferSize) {
            Buffer += length - protocol::kRxBufferSize;
            length = protocol::kRxBufferSize;
        }
    }
    if (length > 0) std::memcpy(link.RxBuffer.get() + link.RxCount, Buffer, length);
    link.RxCount = static_cast<uint16_t>(link.RxCount + length);

    if (!protocol::FrameComplete(link.RxBuffer.get(), link.RxCount)) return;
    RxReset reset{link.RxCount};
    if (ch.ChannelOnline)
        DispatchReply(channelNumber);
    else
        HandleIdentifyReply(channelNumber);
}

// The operation engine takes over the replies of online channels here.
void MainForm::DispatchReply(int /*channel*/) {}

}  // namespace app
