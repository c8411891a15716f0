#pragma once
// One of the four channel slots: a programmer unit on its own serial port.
#include <cstdint>
#include <string>

#include "kit/Controls.h"
#include "protocol/ChannelLink.h"
#include "serial/Port.h"

namespace app {

constexpr int kChannelCount = 4;

struct Channel {
    int Number = 0;                 // 1..4; the digit in the channel's messages
    serial::Port* Port = nullptr;   // PortComm1..PortComm4
    kit::Gauge* Gauge = nullptr;    // Gauge1..Gauge4
    std::string PortName;
    bool ChannelOnline = false;     // the unit answered the identification
    bool ChannelBusy = false;       // an operation is armed (its time-out runs)
    uint8_t ChannelState = 0;       // protocol::OperationState of the outstanding packet
    int TimeoutTicks = 0;           // 10 ms ticks left
    protocol::ChannelLink Link;     // frame buffers and RxCount

    // Clears the per-channel flags and counters (start-up).
    void ClearState() {
        ChannelOnline = false;
        ChannelBusy = false;
        ChannelState = 0;
        TimeoutTicks = 0;
        Link.RxCount = 0;
    }
};

}  // namespace app
