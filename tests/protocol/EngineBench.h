#pragma once
// One channel of the operation engine on an in-memory port, with the
// context the engine writes to, and the unit's replies built by hand from
// the wire layout so that a mistake shared with the senders cannot hide.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/Channel.h"
#include "protocol/ChannelEngine.h"
#include "protocol/Frame.h"
#include "protocol/LinkReceive.h"
#include "support/ControlEvents.h"
#include "support/MemoryPort.h"

namespace testing_support {

using Bytes = std::vector<uint8_t>;

// A packet as a unit sends it: code, parameter, selectors, length, data and
// the checksum.
inline Bytes UnitPacket(uint8_t code, uint16_t param, const Bytes& data) {
    Bytes p(8 + data.size());
    p[0] = code;
    p[1] = static_cast<uint8_t>(param);
    p[2] = static_cast<uint8_t>(param >> 8);
    p[3] = 0x1C;
    p[4] = 0x10;
    p[6] = static_cast<uint8_t>(data.size());
    p[7] = static_cast<uint8_t>(data.size() >> 8);
    std::copy(data.begin(), data.end(), p.begin() + 8);
    const uint16_t sum = protocol::FrameChecksum(p.data(), 0, static_cast<uint32_t>(p.size() - 1));
    p.push_back(static_cast<uint8_t>(sum));
    p.push_back(static_cast<uint8_t>(sum >> 8));
    return p;
}

inline Bytes Framed(const Bytes& packet) {
    Bytes frame(protocol::MaxFrameSize(packet.size()));
    frame.resize(protocol::EncodeFrame(packet.data(), packet.size(), frame.data()));
    return frame;
}

// The one-byte result reply.
inline Bytes ResultFrame(uint8_t result) { return Framed(UnitPacket(0x93, 0, {result})); }
// A read block reply.
inline Bytes DataFrame(const Bytes& data) { return Framed(UnitPacket(0x9B, 0, data)); }

struct EngineBench {
    // The engine's events in controls, as the window shows them.
    ControlEvents events;
    ScriptedUi& ui = events.ui;
    FixedClock& clock = events.clock;
    kit::Memo& memo = events.memo;
    kit::StatusBar& status = events.status;
    protocol::SharedState state;
    kit::Gauge& gauge;
    MemoryPort* port = nullptr;
    std::unique_ptr<protocol::Channel> channel;
    protocol::RandomByteSource random = [] { return uint8_t{0x11}; };
    int advanced = 0;
    std::vector<std::string> hooked;  // which hook took a reply

    explicit EngineBench(int number = 1) : gauge(events.gauges.at(static_cast<size_t>(number - 1))) {
        auto p = std::make_unique<MemoryPort>();
        port = p.get();
        port->OpenPort();
        channel = std::make_unique<protocol::Channel>(protocol::ChannelNumber(number), std::move(p));
        channel->ChannelOnline = true;
        state.Image.ChipSelected = true;
        state.Image.ImageLoaded = true;
        state.Image.FlashSizeKB = 16;
        state.Image.FlashEnd = 16 * 1024 - 1;
        for (size_t i = 0; i < 16 * 1024; ++i) state.Buffers.Flash[i] = static_cast<uint8_t>(i * 7);
    }

    protocol::EngineContext Context() {
        protocol::EngineContext c{state,
                                  events,
                                  [this](protocol::Channel&) { ++advanced; },
                                  {state.Config, state.Image, state.Buffers, {"HC32F030K8TA", "test.hex"}},
                                  random};
        c.ReportReply = [this](protocol::Channel&, uint8_t) { hooked.push_back("report"); };
        c.ReadBackReply = [this](protocol::Channel&, uint8_t) { hooked.push_back("readback"); };
        c.FirmwareReply = [this](protocol::Channel&, uint8_t) { hooked.push_back("firmware"); };
        return c;
    }

    // The channel as an operator command leaves it: state set, armed.
    void Start(uint8_t state, bool automatic, uint16_t gaugeMax = 500) {
        channel->Op.ChannelState = state;
        channel->Op.AutoSequence = automatic;
        protocol::ArmChannel(*channel, this->state, gaugeMax, events);
    }

    // A delivery of bytes, handled as the window's receive handler does.
    void Deliver(const Bytes& bytes) {
        if (!protocol::AppendReceived(*channel, bytes.data(), static_cast<uint16_t>(bytes.size()))) return;
        protocol::FrameHandled handled(*channel);
        protocol::EngineContext c = Context();
        protocol::DispatchReply(*channel, c);
    }

    void Tick(int times = 1) {
        protocol::EngineContext c = Context();
        for (int i = 0; i < times; ++i) protocol::SuperviseChannel(*channel, c);
    }

    // The log lines without their "> time " prefix.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const std::string& line : memo.lines())
            out.push_back(line.rfind("> 14:03:59 ", 0) == 0 ? line.substr(11) : line);
        return out;
    }

    // The packet of the last frame sent, unstuffed.
    Bytes LastPacket() const {
        if (port->sent.empty()) return {};
        Bytes rx = port->sent.back();
        uint16_t count = static_cast<uint16_t>(rx.size());
        Bytes packet(16384);
        const protocol::DecodeStatus s = protocol::DecodeFrame(rx.data(), count, packet.data(), packet.size());
        packet.resize(s.length);
        return packet;
    }
    uint16_t LastParam() const {
        const Bytes p = LastPacket();
        return p.size() < 3 ? 0 : static_cast<uint16_t>(p[1] | p[2] << 8);
    }
    uint8_t LastCode() const {
        const Bytes p = LastPacket();
        return p.empty() ? 0 : p[0];
    }
};

}  // namespace testing_support
