// Reassembly when the ports hand a frame over at its closing delimiter:
// every frame a delivery completes is taken, the bytes behind it are kept,
// and a frame that arrived before the request it would answer is dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "FormWithPorts.h"
#include "protocol/Frame.h"
#include "protocol/OperationState.h"

namespace {

using namespace protocol;
using testing_support::FormWithPorts;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

Bytes Frame(const Bytes& packet) {
    Bytes out(MaxFrameSize(packet.size()));
    out.resize(EncodeFrame(packet.data(), packet.size(), out.data()));
    return out;
}

// A reply to a chip operation carrying a result code.
Bytes ResultFrame(uint8_t result) {
    Bytes p{0x93, 0x05, 0x00, 0x1C, 0x00, 0x00, 0x01, 0x00, result};
    const uint16_t sum = FrameChecksum(p.data(), 0, static_cast<uint32_t>(p.size() - 1));
    p.push_back(static_cast<uint8_t>(sum));
    p.push_back(static_cast<uint8_t>(sum >> 8));
    return Frame(p);
}

Bytes IdFrame(const std::string& text) {
    Bytes p(75, 0);
    p[0] = 0xA3;
    p[1] = 0xA5;
    p[2] = 0x35;
    p[3] = 0x01;
    std::copy(text.begin(), text.end(), p.begin() + 22);
    return Frame(p);
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct DelimiterForm : FormWithPorts {
    explicit DelimiterForm(bool onDelimiter = true) {
        for (int n = 1; n <= 4; ++n) Channel(n).Link.ReplyOnDelimiter = onDelimiter;
    }
    // Channel 1 online with a 16 KB chip, its blank check (or automatic
    // programming) sent.
    void StartBlankCheck(bool automatic = false) {
        OnlineWithChip();
        form->State.Image.ImageLoaded = true;
        (automatic ? form->Controls.Buttons.AutoSpdBtn : form->Controls.Buttons.SpdBtnBlankChk).click();
        ASSERT_TRUE(Channel(1).Op.ChannelBusy);
        ASSERT_EQ(Port(1).sent.size(), 1u);
    }
    size_t LinesWith(const std::string& text) const {
        size_t n = 0;
        for (const std::string& line : Log()) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

TEST(ReplyOnDelimiter, EveryFrameOfADeliveryIsTakenAndAnUnfinishedOneIsKept) {
    DelimiterForm f;
    const Bytes second = IdFrame("Rombex200ZOZ V2.14");
    // A foreign unit's answer, our unit's, and the start of a third frame.
    f.Port(1).Deliver(Concat(Concat(IdFrame("Rombex200DUZ V1.0"), second), {0xC0, 0x11}));
    EXPECT_TRUE(f.Channel(1).ChannelOnline);
    EXPECT_EQ(f.LinesWith("未找到设备!"), 1u);
    EXPECT_EQ(f.Channel(1).Link.RxCount, kFrameTrailerFill + 2);  // the second frame's fill, the third's start
}

TEST(ReplyOnDelimiter, AFrameThatArrivedBeforeTheRequestWasSentIsDropped) {
    DelimiterForm f;
    const Clock::time_point beforeSend = Clock::now();
    f.StartBlankCheck();
    // A late frame: read before the blank check was handed over.
    f.Port(1).Deliver(ResultFrame(0x15), beforeSend);
    EXPECT_TRUE(f.Channel(1).Op.ChannelBusy);
    EXPECT_EQ(f.Channel(1).Op.ChannelState, StateBlankCheck);
    EXPECT_EQ(f.Channel(1).Link.RxCount, kFrameTrailerFill);  // only the dropped frame's fill is kept
    EXPECT_EQ(f.LinesWith("当前芯片不为空"), 0u);
    // The reply itself.
    f.Port(1).Deliver(ResultFrame(0x00));
    EXPECT_FALSE(f.Channel(1).Op.ChannelBusy);
    EXPECT_EQ(f.Channel(1).Op.ResultCode, 0);
    EXPECT_EQ(f.LinesWith("当前芯片为空!"), 1u);
}

TEST(ReplyOnDelimiter, AFrameBehindTheReplyIsNotTakenForTheNextCommandsReply) {
    for (const bool onDelimiter : {false, true}) {
        SCOPED_TRACE(onDelimiter ? "on delimiter" : "on quiet line");
        DelimiterForm f(onDelimiter);
        f.StartBlankCheck(true);
        // The blank check's reply and a second one: the handler sends the
        // first program block, which the second must not answer.
        f.Port(1).Deliver(Concat(ResultFrame(0x00), ResultFrame(0x00)));
        EXPECT_TRUE(f.Channel(1).Op.ChannelBusy);
        EXPECT_EQ(f.Channel(1).Op.ChannelState, StateProgram);
        EXPECT_EQ(f.Channel(1).Op.BlockCounter, 0);
        EXPECT_EQ(f.Port(1).sent.size(), 2u);
    }
}

}  // namespace
