#pragma once
// One programmer channel: a unit on its own serial port. The channel owns
// its port component (PortComm1..4), its link buffers, its operation state,
// its progress and its serial-number start value. It holds no control: the
// window shows the progress in its gauge (Gauge1..4) when told through
// EngineEvents::ProgressChanged.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/SerialNumber.h"
#include "protocol/ChannelLink.h"
#include "protocol/ChannelNumber.h"
#include "serial/Port.h"

namespace protocol {

// The engine's per-channel fields: which step the outstanding packet
// belongs to and how the operation is supervised.
struct ChannelOperation {
    uint8_t ChannelState = 0;   // OperationState of the outstanding packet
    bool ChannelBusy = false;   // an operation is armed (its time-out runs)
    bool AutoSequence = false;  // automatic programming: each step continues with the next
    uint16_t TimeoutTicks = 0;  // 10 ms ticks left
    uint16_t BlockCounter = 0;  // transfer position, in KB
    uint16_t BlockTotal = 0;
    uint8_t DownloadPhase = 0;  // 0: configuration block, 1: image blocks
    // What the last operation ended with: 0 for success, else the code its
    // failure was reported with (1 for a time-out or a chip left not blank).
    uint8_t ResultCode = 0;
};

// How far the running (or last) operation has got, as plain numbers: the
// window's gauge shows Position of Maximum, red once Failed.
struct ChannelProgress {
    int Position = 0;
    int Maximum = 100;
    bool Failed = false;
};

class Channel {
public:
    // The port may be null: a channel without a port stays unbound.
    Channel(ChannelNumber number, std::unique_ptr<serial::Port> port) : Number(number), port_(std::move(port)) {}

    serial::Port* Port() const { return port_.get(); }
    bool PortOpen() const { return port_ && port_->IsOpen(); }
    void ClosePort() {
        if (port_) port_->ClosePort();
    }
    // Sends the bytes through the port; false without an open port.
    bool Send(const uint8_t* data, uint16_t length) {
        Link.LastSent = std::chrono::steady_clock::now();
        return port_ && port_->SendData(data, length);
    }

    // Clears the flags and counters of the engine and the link (start-up).
    void ClearState() {
        Op = {};
        ChipContent = {};
        ChannelOnline = false;
        Link.RxCount = 0;
        Link.RxOverflowed = false;
    }

    const ChannelNumber Number;
    ChannelLink Link;  // frame buffers and RxCount
    ChannelOperation Op;
    ChannelProgress Progress;    // published through EngineEvents::ProgressChanged
    bool ChannelOnline = false;  // the unit answered the identification
    std::string PortName;        // the port-list entry the channel is bound to
    std::string UnitText;        // the unit's identification text, once online
    uint32_t SerialStart = 0;    // the serial number of this channel's next chip
    // What the running operation programs and verifies when it differs from
    // the shared image: the image with this channel's serial number written
    // in (empty Flash: the shared image).
    image::ChipImage ChipContent;
    // The serial number the last successful programming wrote into this
    // channel's chip; a verify on its own compares against it.
    std::optional<image::SerialValue> LastSerialWritten;

private:
    std::unique_ptr<serial::Port> port_;
};

// The four channels, indexed by channel number; iterating visits 1..4.
class Channels {
public:
    Channels() { all_.reserve(kChannelCount); }
    void Add(std::unique_ptr<Channel> channel) { all_.push_back(std::move(channel)); }
    Channel& operator[](ChannelNumber n) { return *all_.at(n.Index()); }
    const Channel& operator[](ChannelNumber n) const { return *all_.at(n.Index()); }

    class Iterator {
    public:
        explicit Iterator(std::vector<std::unique_ptr<Channel>>::const_iterator at) : at_(at) {}
        Channel& operator*() const { return **at_; }
        Channel* operator->() const { return at_->get(); }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

    private:
        std::vector<std::unique_ptr<Channel>>::const_iterator at_;
    };
    Iterator begin() const { return Iterator(all_.begin()); }
    Iterator end() const { return Iterator(all_.end()); }

private:
    std::vector<std::unique_ptr<Channel>> all_;
};

}  // namespace protocol
