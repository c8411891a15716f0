// What each fault does to a unit's answer.
#include <gtest/gtest.h>

#include <algorithm>

#include "SimTestPackets.h"
#include "protocol/Frame.h"

namespace {

using simtest::Bytes;

// Sends a blank check to a fresh unit with one fault installed and compares the wire bytes with a
// fault-free unit's answer. It also checks that fault filters pick the command they apply to, that
// hangup is dropped after firing once, and that ParseFault refuses malformed specifications.
// Answer turns all emissions into one wire byte string, and Decode unframes it to inspect the
// packet.
sim::DeviceTimes kNoTimes;

struct Wire {
    Bytes bytes;
    // Delay before the first emission; zero when nothing was sent.
    std::chrono::microseconds first{0};
};

// Everything the unit sends for one blank check, as wire bytes.
Wire Answer(sim::Unit& unit, uint16_t sub = 5) {
    const auto out = simtest::Send(unit, simtest::Packet(0x93, sub, simtest::Header()));
    Wire w;
    if (!out.empty()) w.first = out.front().after;
    for (const auto& e : out) {
        // Packet emissions are framed here, while raw bytes, such as garbage and flood produce,
        // are appended unchanged.
        const Bytes b = e.kind == sim::Emission::Kind::Packet ? sim::FrameBytes(e.bytes) : e.bytes;
        w.bytes.insert(w.bytes.end(), b.begin(), b.end());
    }
    return w;
}

void AddFault(sim::Unit& unit, const std::string& kind, const std::string& command = "") {
    std::string why;
    const auto fault = sim::ParseFault(kind, command, why);
    // A failed ASSERT in this helper returns only from the helper, so the test goes on without the
    // fault but is marked failed.
    ASSERT_TRUE(fault) << why;
    unit.AddFault(*fault);
}

struct Decoded {
    uint8_t status;
    Bytes packet;
};

Decoded Decode(Bytes wire) {
    uint16_t count = static_cast<uint16_t>(wire.size());
    // 64 bytes is ample for a blank-check answer, which decodes to 11 bytes.
    uint8_t packet[64];
    const auto d = protocol::DecodeFrame(wire.data(), count, packet, sizeof packet);
    return {d.status, Bytes(packet, packet + d.length)};
}

TEST(Faults, EachKindChangesTheAnswer) {
    // The answer of a unit with no faults, the reference for garbage and delay.
    const Bytes normal = [] {
        sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
        return Answer(unit).bytes;
    }();
    {
        sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
        AddFault(unit, "silent");
        EXPECT_TRUE(Answer(unit).bytes.empty());
    }
    {
        sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
        AddFault(unit, "badsum");
        const Decoded d = Decode(Answer(unit).bytes);
        ASSERT_EQ(d.status, 0);
        // The frame itself decodes without error; only the little-endian sum in bytes 9 and 10 no
        // longer matches bytes 0 to 8.
        EXPECT_NE(protocol::FrameChecksum(d.packet.data(), 0, 8), d.packet[9] | (d.packet[10] << 8));
    }
    {
        sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
        AddFault(unit, "badescape");
        EXPECT_EQ(Decode(Answer(unit).bytes).status, protocol::FrameFormatError);
    }
    {
        sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
        AddFault(unit, "code=0x2C");
        const Decoded d = Decode(Answer(unit).bytes);
        ASSERT_EQ(d.packet.size(), 11u);
        // The result byte at offset 8 is replaced by the given code, and the sum is recomputed to
        // match.
        EXPECT_EQ(Bytes(d.packet.begin(), d.packet.begin() + 9),
                  (Bytes{0x93, 0x05, 0x00, 0x1C, 0x10, 0x00, 0x01, 0x00, 0x2C}));
        EXPECT_EQ(protocol::FrameChecksum(d.packet.data(), 0, 8), d.packet[9] | (d.packet[10] << 8));
    }
    {
        sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
        AddFault(unit, "garbage");
        const Bytes wire = Answer(unit).bytes;
        ASSERT_EQ(wire.size(), sim::kGarbageBytes + normal.size());
        // None of the garbage bytes is the 0xC0 frame delimiter, and the normal answer follows
        // them intact.
        EXPECT_EQ(std::count(wire.begin(), wire.begin() + sim::kGarbageBytes, 0xC0), 0);
        EXPECT_EQ(Bytes(wire.begin() + sim::kGarbageBytes, wire.end()), normal);
    }
    {
        sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
        AddFault(unit, "delay=250");
        const Wire w = Answer(unit);
        EXPECT_EQ(w.first, std::chrono::milliseconds(250));
        EXPECT_EQ(w.bytes, normal);
    }
    {
        sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
        AddFault(unit, "flood");
        const Bytes wire = Answer(unit).bytes;
        // A flood is over 15360 bytes with no delimiter at all, so no frame can be found in it.
        EXPECT_GT(wire.size(), 15360u);
        EXPECT_EQ(std::count(wire.begin(), wire.end(), 0xC0), 0);
    }
}

TEST(Faults, HangupFiresOnceAndFiltersPickTheCommand) {
    sim::Unit unit(0, "Rombex200ZOZ", "V2.14", kNoTimes, false);
    AddFault(unit, "hangup", "0x93:3");
    // ident filters on the identify request, whose unframed bytes are sent below.
    AddFault(unit, "silent", "ident");
    EXPECT_FALSE(Answer(unit, 5).bytes.empty());  // a blank check is not an erase
    const auto out = simtest::Send(unit, simtest::Packet(0x93, 3, simtest::Header()));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, sim::Emission::Kind::Hangup);
    // The second erase is answered normally, with 0x06, because hangup fired once and left the
    // fault list.
    EXPECT_EQ(simtest::ResultOf(simtest::Send(unit, simtest::Packet(0x93, 3, simtest::Header()))), 0x06);

    const uint8_t request[] = {0xA3, 0xA5, 0x35};
    EXPECT_TRUE(unit.HandleFrame(protocol::FrameFormatError, request, 3).empty());
    EXPECT_EQ(unit.Status().faults, (std::vector<std::string>{"silent ident"}));
    unit.ClearFaults();
    // After ClearFaults the identify request is answered again.
    EXPECT_FALSE(unit.HandleFrame(protocol::FrameFormatError, request, 3).empty());
}

TEST(Faults, BadSpecificationsAreRefused) {
    std::string why;
    EXPECT_FALSE(sim::ParseFault("code=0x100", "", why));
    EXPECT_FALSE(sim::ParseFault("delay=-1", "", why));
    EXPECT_FALSE(sim::ParseFault("noisy", "", why));
    EXPECT_FALSE(sim::ParseFault("silent", "0x93:x", why));
    EXPECT_FALSE(sim::ParseFault("silent=1", "", why));
    // A filter giving only the command, with no sub, is accepted.
    EXPECT_TRUE(sim::ParseFault("code=0x2C", "0x95", why));
}

}  // namespace
