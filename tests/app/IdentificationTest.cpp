// Units answering the identification request, and the reassembly of the
// bytes they send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormWithPorts.h"
#include "protocol/Frame.h"
#include "protocol/Identification.h"
#include "protocol/OperationState.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testing_support::FormWithPorts;

// Checks the identification exchange on a channel: the request bytes sent, which replies bring a
// unit online and which are refused, and how partial, oversized and stray bytes are buffered
// before a frame is decoded. Frame wraps a packet with EncodeFrame into a buffer sized by
// MaxFrameSize, then shrinks it to the length EncodeFrame returns. IdPacket, IdFrame and Concat
// build the wire bytes that each test feeds through FormWithPorts, whose ports record what is sent
// and whose Deliver hands received bytes to a channel. Each test starts from a new FormWithPorts,
// so buffered bytes carry over only within one test.
Bytes Frame(const Bytes& packet) {
    Bytes out(protocol::MaxFrameSize(packet.size()));
    out.resize(protocol::EncodeFrame(packet.data(), packet.size(), out.data()));
    return out;
}

// An identification packet: the tag A3 A5 35, a nonzero byte, the text at
// offset 22, zero-padded to 75 bytes unless told otherwise.
Bytes IdPacket(const std::string& text, uint8_t third = 0x01, size_t length = 75) {
    // The size is at least 22 plus the text length, so a small length still holds the whole text;
    // e.g. length 20 with empty text gives 22 bytes, and length 0 with a 15-character text gives
    // 37.
    Bytes p(std::max(length, 22 + text.size()), 0);
    p[0] = 0xA3;
    p[1] = 0xA5;
    p[2] = 0x35;
    p[3] = third;
    // Bytes 4 to 21 stay zero; the text starts at offset 22 and, when the packet is longer, is
    // followed by zeros.
    std::copy(text.begin(), text.end(), p.begin() + 22);
    return p;
}

Bytes IdFrame(const std::string& text) { return Frame(IdPacket(text)); }

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One write holds the framed tag A3 A5 35 and five trailing 0xFF bytes, ten bytes in all.
TEST(Identification, RequestIsTheTenRawBytes) {
    FormWithPorts f;
    protocol::SendIdentify(f.Channel(3));
    ASSERT_EQ(f.Port(3).sent.size(), 1u);
    EXPECT_EQ(f.Port(3).sent[0], (Bytes{0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(Identification, MatchingUnitGoesOnline) {
    FormWithPorts f;
    // Only port 2 is fed, so the checks below also confirm that channel 1 and gauge 1 are
    // untouched.
    f.Port(2).Deliver(IdFrame("Rombex200ZOZ V2.14"));
    const protocol::Channel& ch = f.Channel(2);
    EXPECT_TRUE(ch.ChannelOnline);
    EXPECT_EQ(ch.Op.ChannelState, protocol::StateIdle);
    // RxCount returns to 0 once the frame is handled, so no reply bytes stay buffered.
    EXPECT_EQ(ch.Link.RxCount, 0);
    EXPECT_TRUE(f.form->Controls.Log.Gauge2.enabled());
    EXPECT_FALSE(f.form->Controls.Log.Gauge1.enabled());
    EXPECT_FALSE(f.Channel(1).ChannelOnline);
    EXPECT_EQ(f.form->Controls.Log.InfoPanel.caption(), "Rombex200ZOZ V2.14");
    // Every log line in these tests carries the same time, 14:03:59, so the whole line can be
    // compared.
    EXPECT_EQ(f.Log().back(), "> 14:03:59 找到设备2 ：Rombex200ZOZ V2.14!");
}

TEST(Identification, OtherUnitsAndPacketsAreRefused) {
    struct Case {
        const char* what;
        Bytes packet;
    };
    // Built from a matching packet with only byte 2 changed, so the tag is the sole reason for
    // refusal.
    Bytes otherTag = IdPacket("Rombex200ZOZ V2.14");
    otherTag[2] = 0x36;
    // Each case changes one thing in an otherwise matching reply; "text beyond the reply" asks for
    // 20 bytes, which IdPacket raises to 22, so offset 22 lies just past the last byte.
    const Case cases[] = {
        {"another model", IdPacket("Rombex200DUZ V1.0")},
        {"twelfth character differs", IdPacket("Rombex200ZOX V2.14")},
        {"model name cut short", IdPacket("Rombex200ZO")},
        {"offset 3 is zero", IdPacket("Rombex200ZOZ V2.14", 0x00)},
        {"another tag", otherTag},
        {"text begins with a control byte", IdPacket("\x01Rombex200ZOZ V2.14")},
        {"text beyond the reply", IdPacket("", 0x01, 20)},
    };
    for (const Case& c : cases) {
        // A fresh form per case, so one refused reply cannot affect the next.
        FormWithPorts f;
        f.Port(1).Deliver(Frame(c.packet));
        EXPECT_FALSE(f.Channel(1).ChannelOnline) << c.what;
        // A refusal is visible in the caption and the log, unlike the malformed frames below,
        // which leave no trace.
        EXPECT_EQ(f.form->Controls.Log.InfoPanel.caption(), "未找到设备!") << c.what;
        EXPECT_EQ(f.Log().back(), "> 14:03:59 未找到设备!") << c.what;
        EXPECT_FALSE(f.form->Controls.Log.Gauge1.enabled()) << c.what;
    }
}

TEST(Identification, MalformedFramesAreIgnoredSilently) {
    // None of these decode to a packet, so nothing reaches identification.
    const Bytes cases[] = {
        {0xC0, 0xC0},                                      // no closing delimiter after the doubled opener
        {0xC0, 0xA3, 0xA5, 0x35, 0x01, 0xDB, 0x41, 0xC0},  // bad escape
        {0xC0, 0xA3, 0xA5, 0x35, 0x01, 0x00, 0x00, 0xC0},  // six bytes
    };
    for (const Bytes& bytes : cases) {
        FormWithPorts f;
        const size_t lines = f.Log().size();
        f.Port(4).Deliver(bytes);
        // Comparing with the line count taken before delivery shows that nothing was logged.
        EXPECT_EQ(f.Log().size(), lines);
        EXPECT_EQ(f.form->Controls.Log.InfoPanel.caption(), "Device = ??????");
        EXPECT_FALSE(f.Channel(4).ChannelOnline);
        // RxCount 0 shows the malformed bytes were discarded rather than kept for a later frame.
        EXPECT_EQ(f.Channel(4).Link.RxCount, 0);
    }
}

TEST(Identification, TextEndsAtItsFieldOrAtTheEndOfTheReply) {
    FormWithPorts f;
    // A refused reply leaves its bytes in the packet buffer ...
    f.Port(1).Deliver(Frame(IdPacket(std::string(60, 'X'), 0x00)));
    ASSERT_FALSE(f.Channel(1).ChannelOnline);
    // ... which a shorter reply must not pick up.
    f.Port(1).Deliver(Frame(IdPacket("Rombex200ZOZ V2", 0x01, 0)));
    EXPECT_EQ(f.form->Controls.Log.InfoPanel.caption(), "Rombex200ZOZ V2");

    FormWithPorts g;
    // 13 plus 60 gives a 73-character text, longer than the field; the caption keeps its first 51
    // characters.
    const std::string longText = "Rombex200ZOZ " + std::string(60, 'v');
    g.Port(1).Deliver(Frame(IdPacket(longText)));
    EXPECT_EQ(g.form->Controls.Log.InfoPanel.caption(), longText.substr(0, 51));
}

TEST(Receive, SplitReplyIsHandledOnceWhenComplete) {
    FormWithPorts f;
    const Bytes whole = IdFrame("Rombex200ZOZ V2.14");
    const size_t lines = f.Log().size();
    // A small value set first lets the test see each partial delivery reload the time-out to 1000.
    f.Channel(1).Op.TimeoutTicks = 7;
    // The first 30 frame bytes are buffered without being handled: RxCount holds 30 and no line is
    // logged.
    f.Port(1).Deliver(Bytes(whole.begin(), whole.begin() + 30));
    EXPECT_EQ(f.Channel(1).Op.TimeoutTicks, 1000);
    EXPECT_EQ(f.Channel(1).Link.RxCount, 30);
    EXPECT_EQ(f.Log().size(), lines);

    f.Channel(1).Op.TimeoutTicks = 3;
    // The remaining bytes complete the frame, which is handled once: one log line, the channel
    // online, the buffer emptied.
    f.Port(1).Deliver(Bytes(whole.begin() + 30, whole.end()));
    EXPECT_EQ(f.Channel(1).Op.TimeoutTicks, 1000);
    EXPECT_TRUE(f.Channel(1).ChannelOnline);
    EXPECT_EQ(f.Log().size(), lines + 1);
    EXPECT_EQ(f.Channel(1).Link.RxCount, 0);
}

TEST(Receive, OneFramePerDeliveryTheRestIsDropped) {
    FormWithPorts f;
    const size_t lines = f.Log().size();
    // Only the first frame, a refused model, is handled; the matching second frame is dropped with
    // the rest of the buffer.
    f.Port(1).Deliver(Concat(IdFrame("Rombex200DUZ V1.0"), IdFrame("Rombex200ZOZ V2.14")));
    EXPECT_FALSE(f.Channel(1).ChannelOnline);
    EXPECT_EQ(f.Log().size(), lines + 1);
    EXPECT_EQ(f.Channel(1).Link.RxCount, 0);
}

TEST(Receive, OnlineChannelRepliesGoToTheEngineNotToIdentification) {
    FormWithPorts f;
    // Once the channel is online, an identification-shaped reply logs nothing and does not take
    // the channel offline.
    f.Port(1).Deliver(IdFrame("Rombex200ZOZ V2.14"));
    const size_t lines = f.Log().size();
    f.Port(1).Deliver(IdFrame("Rombex200DUZ V1.0"));
    EXPECT_TRUE(f.Channel(1).ChannelOnline);
    EXPECT_EQ(f.Log().size(), lines);
    EXPECT_EQ(f.Channel(1).Link.RxCount, 0);
}

TEST(Receive, OverflowDiscardsTheBufferedBytesNeverWritesPastIt) {
    const Bytes good = IdFrame("Rombex200ZOZ V2.14");
    {
        // Exactly full: kept.
        FormWithPorts f;
        // Filler sized so that the good frame ends exactly at kRxBufferSize bytes.
        f.Port(1).Deliver(Bytes(protocol::kRxBufferSize - good.size(), 0x11));
        f.Port(1).Deliver(good);
        EXPECT_TRUE(f.Channel(1).ChannelOnline);
    }
    {
        // An opened frame that never closes: the bytes that would overflow
        // throw it away, and the new frame stands alone.
        FormWithPorts f;
        // 0xC0 at byte 0 opens a frame that the 0x11 filler never closes, so all 15000 bytes stay
        // buffered.
        Bytes open(15000, 0x11);
        open[0] = 0xC0;
        f.Port(1).Deliver(open);
        EXPECT_EQ(f.Channel(1).Link.RxCount, 15000);
        // 300 more bytes still fit, giving RxCount 15300.
        f.Port(1).Deliver(Bytes(300, 0x22));
        EXPECT_EQ(f.Channel(1).Link.RxCount, 15300);
        f.Port(1).Deliver(good);
        EXPECT_TRUE(f.Channel(1).ChannelOnline);
        // After the overflow discard the good frame is decoded alone and the buffer empties.
        EXPECT_EQ(f.Channel(1).Link.RxCount, 0);
    }
    {
        // One delivery larger than the whole buffer: its newest bytes stay.
        FormWithPorts f;
        // 20000 filler bytes and the frame arrive at once; the trailing bytes kept include the
        // whole frame, so the unit still goes online.
        f.Port(1).Deliver(Concat(Bytes(20000, 0x11), good));
        EXPECT_TRUE(f.Channel(1).ChannelOnline);
    }
}

}  // namespace
