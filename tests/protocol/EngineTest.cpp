// The operation engine on one channel: each state's replies, the automatic
// sequence, the verify comparison and the time-outs.
#include <gtest/gtest.h>

#include "EngineBench.h"
#include "protocol/OperationState.h"

namespace {

using namespace protocol;
using testing_support::Bytes;
using testing_support::DataFrame;
using testing_support::EngineBench;
using testing_support::ResultFrame;
using Lines = std::vector<std::string>;

// Because zero means no packet, the table cannot expect a command whose code is zero.
constexpr uint8_t kNone = 0;  // no packet sent

// One reply in one state: what the channel logs, where it goes and what it sends.
struct ReplyCase {
    const char* name;
    uint8_t state;
    bool automatic;
    uint8_t result;
    Lines lines;
    // Compared with the channel's state after the one reply, so a reply that starts the next step
    // shows that step here.
    uint8_t nextState;  // StateEnded when the operation ended
    bool busy;
    uint8_t sentCode;  // kNone: nothing sent
    uint16_t sentParam;
    kit::Colour colour;
};

// The same result byte can lead to different ends by the automatic flag: 0x15 in blank check ends
// the operation when run alone, but in a sequence it moves to erase and sends 0x93 with parameter
// 3. In verify a result frame is not a data block, so even code 6 ends in red although the logged
// line is the generic success text.
const ReplyCase kReplyCases[] = {
    // RAM code
    {"ramcode ok", StateRamCode, false, 0, {"编程器1 ：下载数据......"}, StateDownload, true, 0x53, 0, kit::kBlue},
    {"ramcode error", StateRamCode, false, 0x45, {"芯片1 ：命令执行错误！"}, StateEnded, false, kNone, 0, kit::kRed},
    // download: the configuration's answer starts the image blocks
    {"config ok", StateDownload, false, 6, {}, StateDownload, true, 0x55, 0, kit::kBlue},
    {"config refused",
     StateDownload,
     false,
     0x23,
     {"编程器1  ：数据包校验错误！"},
     StateEnded,
     false,
     kNone,
     0,
     kit::kRed},
    // blank check
    {"blank", StateBlankCheck, false, 0, {"芯片1 ：当前芯片为空!"}, StateEnded, false, kNone, 0, kit::kBlue},
    {"blank auto",
     StateBlankCheck,
     true,
     6,
     {"芯片1 ：当前芯片为空!", "芯片1 ：开始芯片编程..."},
     StateProgram,
     true,
     0x95,
     0,
     kit::kBlue},
    {"not blank", StateBlankCheck, false, 0x15, {"芯片1 ：当前芯片不为空!"}, StateEnded, false, kNone, 0, kit::kRed},
    {"not blank auto",
     StateBlankCheck,
     true,
     0x15,
     {"芯片1 ：当前芯片不为空!", "芯片1 ：芯片擦除......"},
     StateErase,
     true,
     0x93,
     3,
     kit::kBlue},
    {"read protected",
     StateBlankCheck,
     false,
     0x13,
     {"芯片1 ：芯片已被读保护！"},
     StateEnded,
     false,
     kNone,
     0,
     kit::kRed},
    {"read protected auto",
     StateBlankCheck,
     true,
     0x13,
     {"芯片1 ：芯片已保护，擦除芯片..."},
     StateErase,
     true,
     0x93,
     3,
     kit::kBlue},
    {"write protected auto",
     StateBlankCheck,
     true,
     0x10,
     {"芯片1 ：芯片已保护，擦除芯片..."},
     StateErase,
     true,
     0x93,
     3,
     kit::kBlue},
    {"no chip", StateBlankCheck, true, 0x0B, {"芯片1 ：芯片没有响应！"}, StateEnded, false, kNone, 0, kit::kRed},
    // erase
    {"erased", StateErase, false, 6, {"芯片1 ：擦除芯片操作成功!"}, StateEnded, false, kNone, 0, kit::kBlue},
    {"erased auto",
     StateErase,
     true,
     0,
     {"芯片1 ：擦除芯片操作成功!", "芯片1 ：开始芯片编程..."},
     StateProgram,
     true,
     0x95,
     0,
     kit::kBlue},
    {"erase fails", StateErase, true, 0x2C, {"芯片1 ：Flash Memory错误！"}, StateEnded, false, kNone, 0, kit::kRed},
    // program: the first of four blocks
    {"block programmed", StateProgram, false, 6, {}, StateProgram, true, 0x95, 4, kit::kBlue},
    {"block refused", StateProgram, true, 0x84, {"芯片1 ：芯片未擦除！"}, StateEnded, false, kNone, 0, kit::kRed},
    {"unknown code",
     StateProgram,
     false,
     0x99,
     {"芯片1 ：操作失败！错误代码: 0153(0x99)！"},
     StateEnded,
     false,
     kNone,
     0,
     kit::kRed},
    // option bytes
    {"options written",
     StateWriteOption,
     false,
     0,
     {"芯片1 ：设置保护操作成功!"},
     StateEnded,
     false,
     kNone,
     0,
     kit::kBlue},
    {"options refused",
     StateWriteOption,
     true,
     0x4F,
     {"芯片1 ：写Option Byte出错！"},
     StateEnded,
     false,
     kNone,
     0,
     kit::kRed},
    // verify: a result code is no block, even a success code
    {"verify answered 6", StateVerify, false, 6, {"芯片1 ：操作成功！"}, StateEnded, false, kNone, 0, kit::kRed},
};

// Each case gets a fresh bench, so no state or sent frame leaks between rows. A case expecting
// nothing sent requires an empty send list; otherwise exactly one frame with the given code and
// parameter.
TEST(EngineReplies, EachStateHandlesItsReplies) {
    for (const ReplyCase& c : kReplyCases) {
        SCOPED_TRACE(c.name);
        EngineBench b;
        b.Start(c.state, c.automatic, 500);
        // Deliver appends the bytes and dispatches only once a whole frame is in the buffer, as
        // the window's receive handler does.
        b.Deliver(ResultFrame(c.result));
        EXPECT_EQ(b.Lines(), c.lines);
        EXPECT_EQ(b.channel->Op.ChannelState, c.nextState);
        EXPECT_EQ(b.channel->Op.ChannelBusy, c.busy);
        EXPECT_EQ(b.gauge.foreColour(), c.colour);
        if (c.sentCode == kNone) {
            EXPECT_TRUE(b.port->sent.empty());
        } else {
            ASSERT_EQ(b.port->sent.size(), 1u);
            EXPECT_EQ(b.LastCode(), c.sentCode);
            EXPECT_EQ(b.LastParam(), c.sentParam);
        }
        // Whatever the colour, an ended operation leaves the gauge full.
        if (!c.busy) {
            EXPECT_EQ(b.gauge.progress(), b.gauge.maxValue());
        }
        // These states are handled by the engine itself, so none of the report, read-back or
        // firmware hooks may fire.
        EXPECT_TRUE(b.hooked.empty());
    }
}

// Each fault ends the operation in red without a beep. The message prefix depends on the state: a
// download fault names the programmer, the others name the chip.
TEST(EngineReplies, LinkFaultsEndTheOperationWithTheirMessage) {
    struct Case {
        const char* name;
        uint8_t state;
        Bytes bytes;
        std::string line;
    } cases[] = {
        {"bad escape in a download", StateDownload, {0xC0, 0x93, 0xDB, 0x41, 0xC0}, "编程器1  ：数据包错误！"},
        {"too short", StateBlankCheck, {0xC0, 1, 2, 3, 4, 5, 6, 7, 0xC0}, "芯片1 ：数据包错误！"},
        {"bad checksum", StateErase, {}, "芯片1 ：数据包校验错误！"},
    };
    // The checksum case is built at run time from a valid result frame with one bit flipped near
    // its end, so the frame still decodes but fails its checksum.
    cases[2].bytes = ResultFrame(0);
    cases[2].bytes[cases[2].bytes.size() - 8] ^= 0x01;  // the checksum's high byte
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineBench b;
        b.Start(c.state, true);
        b.Deliver(c.bytes);
        EXPECT_EQ(b.Lines(), Lines{c.line});
        EXPECT_FALSE(b.channel->Op.ChannelBusy);
        EXPECT_EQ(b.gauge.foreColour(), kit::kRed);
        EXPECT_EQ(b.ui.beeps, 0);
    }
}

// States the engine does not own go to a hook unchanged and log nothing. OTP read goes to
// read-back because its reply carries data, while OTP write, ended, idle and the unknown value 77
// go to the report hook.
TEST(EngineReplies, OtherStatesGoToTheirOwnHandlers) {
    const std::pair<uint8_t, const char*> cases[] = {
        {StateReadFlash, "readback"},
        {StateReadOption, "readback"},
        {StateReadChipId, "readback"},
        {StateReadAddress, "readback"},
        {StateFirmwareUpgrade, "firmware"},
        {StateWriteOtp, "report"},
        {StateReadOtp, "readback"},  // its reply is the OTP data
        {StateEnded, "report"},
        {StateIdle, "report"},
        {77, "report"},
    };
    for (const auto& [state, hook] : cases) {
        EngineBench b;
        b.channel->Op.ChannelState = state;
        b.Deliver(ResultFrame(0));
        EXPECT_EQ(b.hooked, std::vector<std::string>{hook}) << int(state);
        EXPECT_TRUE(b.memo.lines().empty());
    }
    // Reading at an address belongs to channel 1 alone.
    EngineBench b(2);
    b.channel->Op.ChannelState = StateReadAddress;
    b.Deliver(ResultFrame(0));
    // On channel 2 the read-at-address state falls through to the report hook.
    EXPECT_EQ(b.hooked, std::vector<std::string>{"report"});
}

// After the RAM-code answer the gauge maximum becomes the flash size in KB, which is 16 here. The
// block time-out is 300 ticks and the configuration (0x53) is sent. The next four answers each
// send one 4 KB image block (0x55), whose parameter is its KB offset: 0, 4, 8, 12. The fifth
// answer sends the restart frame and ends the operation.
TEST(EngineDownload, ConfigurationThenEveryBlockThenRestart) {
    EngineBench b(3);
    b.Start(StateRamCode, false, 300);
    b.Deliver(ResultFrame(0));
    EXPECT_TRUE(b.Lines().empty()) << "only channel 1 announces the data download";
    EXPECT_EQ(b.gauge.maxValue(), 16);
    EXPECT_EQ(b.channel->Op.TimeoutTicks, 300);
    EXPECT_EQ(b.LastCode(), 0x53);
    std::vector<uint16_t> blocks;
    std::vector<int> progress;
    for (int i = 0; i < 5; ++i) {
        b.Deliver(ResultFrame(0));
        progress.push_back(b.gauge.progress());
        if (b.LastCode() == 0x55) blocks.push_back(b.LastParam());
    }
    EXPECT_EQ(blocks, (std::vector<uint16_t>{0, 4, 8, 12}));
    // Progress is 1 after the configuration answer and grows by 4 with each block, until the end
    // fills it to 16.
    EXPECT_EQ(progress, (std::vector<int>{1, 5, 9, 13, 16}));
    EXPECT_EQ(b.Lines(), Lines{"编程器3 : 下载操作成功!"});
    // Byte for byte the same restart frame that FrameTest builds by hand.
    EXPECT_EQ(b.port->sent.back(), (Bytes{0xC0, 0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00, 0xCD, 0x02,
                                          0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(b.channel->Op.ChannelState, StateEnded);
    EXPECT_EQ(b.gauge.foreColour(), kit::kBlue);
    EXPECT_EQ(b.channel->Op.ResultCode, 0);
}

// In a sequence, the first three answers send blocks 4, 8 and 12 and move the gauge to 5, 9 and
// 13. The fourth answer ends programming and arms verify, which resets the gauge to 1 with a
// maximum of 32 and sends read step 0x9B with parameter 0 and a 300-tick time-out.
TEST(EngineProgram, SixteenKilobytesInFourBlocksThenVerify) {
    EngineBench b;
    b.Start(StateProgram, true, 16);
    std::vector<int> progress;
    for (int i = 0; i < 4; ++i) {
        b.Deliver(ResultFrame(6));
        progress.push_back(b.gauge.progress());
    }
    EXPECT_EQ(progress, (std::vector<int>{5, 9, 13, 1}));  // the fourth reply arms the verify
    EXPECT_EQ(b.Lines(), (Lines{"芯片1 ：编程操作成功!", "芯片1 ：开始数据校验......"}));
    EXPECT_EQ(b.channel->Op.ChannelState, StateVerify);
    EXPECT_EQ(b.gauge.maxValue(), 32);
    EXPECT_EQ(b.LastCode(), 0x9B);
    EXPECT_EQ(b.LastParam(), 0);
    EXPECT_EQ(b.channel->Op.TimeoutTicks, 300);

    EngineBench alone;
    alone.Start(StateProgram, false, 16);
    for (int i = 0; i < 4; ++i) alone.Deliver(ResultFrame(0));
    EXPECT_EQ(alone.Lines(), Lines{"芯片1 ：编程操作成功!"});
    EXPECT_EQ(alone.gauge.progress(), 16);
    EXPECT_FALSE(alone.channel->Op.ChannelBusy);
    // Run alone, only the three follow-on blocks are sent, and the fourth answer ends the
    // operation without sending.
    EXPECT_EQ(alone.port->sent.size(), 3u);
}

// Returns the 4096 buffer bytes from kb KB on, which is exactly what a unit with an identical chip
// returns for the read step at that parameter.
Bytes ImageBlock(const EngineBench& b, uint16_t kb) {
    return Bytes(b.state.Buffers.Flash.begin() + kb * 1024, b.state.Buffers.Flash.begin() + kb * 1024 + 4096);
}

// Verifies the whole 16 KB chip in an automatic sequence.
void VerifyAll(EngineBench& b) {
    b.Start(StateVerify, true, 32);
    // Four matching blocks at 0, 4, 8 and 12 KB cover all 16 KB, so verify succeeds.
    for (uint16_t kb = 0; kb < 16; kb += 4) b.Deliver(DataFrame(ImageBlock(b, kb)));
}

// A successful verify in a sequence calls the context's advance callback once and raises the
// online counter shown in status panel 3. With RopEnable it first writes the option bytes (0x93,
// parameter 0x35) and counts only after their reply. Run alone, it neither counts nor advances.
TEST(EngineVerify, EndsTheSequenceWithOrWithoutProtection) {
    EngineBench plain;
    VerifyAll(plain);
    EXPECT_EQ(plain.Lines(), Lines{"芯片1 ：Flash数据校验成功!"});
    EXPECT_EQ(plain.advanced, 1);
    EXPECT_EQ(plain.state.OnlineCounter, 1u);
    EXPECT_EQ(plain.status.panels()[3].text, "联机计数器：1");
    EXPECT_FALSE(plain.channel->Op.ChannelBusy);
    EXPECT_EQ(plain.gauge.foreColour(), kit::kBlue);

    EngineBench rop;
    rop.state.Config.RopEnable = 1;
    VerifyAll(rop);
    EXPECT_EQ(rop.Lines(), (Lines{"芯片1 ：Flash数据校验成功!", "芯片1 ：写Option Byte......"}));
    EXPECT_EQ(rop.state.OnlineCounter, 0u) << "counted only once the options are written";
    EXPECT_EQ(rop.channel->Op.ChannelState, StateWriteOption);
    EXPECT_EQ(rop.LastCode(), 0x93);
    EXPECT_EQ(rop.LastParam(), 0x35);
    rop.Deliver(ResultFrame(6));
    EXPECT_EQ(rop.Lines().back(), "芯片1 ：设置保护操作成功!");
    EXPECT_EQ(rop.advanced, 1);
    EXPECT_EQ(rop.state.OnlineCounter, 1u);
    EXPECT_EQ(rop.status.panels()[3].text, "联机计数器：1");

    // Outside the automatic sequence nothing is counted.
    EngineBench alone;
    alone.Start(StateVerify, false, 16);
    for (uint16_t kb = 0; kb < 16; kb += 4) alone.Deliver(DataFrame(ImageBlock(alone, kb)));
    EXPECT_EQ(alone.Lines(), Lines{"芯片1 ：Flash数据校验成功!"});
    EXPECT_EQ(alone.state.OnlineCounter, 0u);
    EXPECT_EQ(alone.advanced, 0);
}

// The second block starts at buffer offset 0x1000. With FlashStart 0x08000000 the first flipped
// byte sits at 0x08001025. Only the differences in the first differing 16-byte row (0x25, 0x27,
// 0x2F) are offered one box each, never the one in row 4. The first No stops the questions, so the
// box count equals the answers given up to and including the first No.
TEST(EngineVerify, MismatchAsksPerByteOfTheFirstDifferingRow) {
    struct Case {
        const char* name;
        std::deque<bool> answers;
        size_t boxes;
    } cases[] = {
        {"Yes to all", {true, true, true}, 3}, {"Abort at once", {false}, 1}, {"Yes, then Abort", {true, false}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineBench b;
        b.state.Image.FlashStart = 0x08000000;
        b.ui.yesAbortAnswers = c.answers;
        b.Start(StateVerify, true, 32);
        b.Deliver(DataFrame(ImageBlock(b, 0)));
        Bytes block = ImageBlock(b, 4);
        for (size_t at : {0x25u, 0x27u, 0x2Fu, 0x45u}) block[at] ^= 0xFF;  // three in row 2, one in row 4
        b.Deliver(DataFrame(block));
        const auto boxes = b.ui.texts("yesabort");
        ASSERT_EQ(boxes.size(), c.boxes);
        // The expected box text holds the buffer byte and its complement, which is what the
        // flipped block returns.
        char first[128];
        std::snprintf(first, sizeof first, "Chip 1 ：Buffer Address 0x%08X = 0x%02X, Chip = 0x%02X", 0x08001025,
                      b.state.Buffers.Flash[0x1025], static_cast<uint8_t>(b.state.Buffers.Flash[0x1025] ^ 0xFF));
        EXPECT_EQ(boxes[0], first);
        EXPECT_EQ(b.Lines(), Lines{"芯片1 ：数据校验错误！"});
        EXPECT_EQ(b.gauge.foreColour(), kit::kRed);
        // Any answer pattern ends the same way: error code 0x31, red, and nothing counted.
        EXPECT_EQ(b.channel->Op.ResultCode, 0x31);
        EXPECT_EQ(b.state.OnlineCounter, 0u);
    }
}

TEST(EngineVerify, ComparesOnlyUpToFlashEndAndRefusesShortBlocks) {
    EngineBench b;
    // The image ends at 0x100F, inside the first row of the second block, so the flipped byte at
    // 0x1010 lies beyond it and is not compared.
    b.state.Image.FlashEnd = 0x100F;  // rows beyond the image's end do not count
    b.Start(StateVerify, false, 16);
    b.Deliver(DataFrame(ImageBlock(b, 0)));
    Bytes block = ImageBlock(b, 4);
    block[0x10] ^= 1;
    b.Deliver(DataFrame(block));
    EXPECT_TRUE(b.ui.texts("yesabort").empty());
    // With no mismatch counted, the engine goes on to request the block at 8 KB.
    EXPECT_EQ(b.LastParam(), 8);

    EngineBench shortReply;
    shortReply.Start(StateVerify, false, 16);
    // A 100-byte data reply instead of 4096 is refused as a packet error, ending the operation.
    shortReply.Deliver(DataFrame(Bytes(100, 0)));
    EXPECT_EQ(shortReply.Lines(), Lines{"芯片1 ：数据包错误！"});
    EXPECT_FALSE(shortReply.channel->Op.ChannelBusy);
}

// One tick fewer than the limit leaves the channel busy and silent. The next tick logs the
// time-out, ends the operation in red and fills the gauge to 500. The time-out text puts a space
// before the channel digit, unlike the reply messages.
TEST(EngineTimer, TimeOutsByStateAndGaugeCreep) {
    struct Case {
        const char* name;
        uint8_t state;
        int ticks;
        std::string line;
    } cases[] = {
        {"download block", StateDownload, 300, "编程器 1 ：操作超时！"},
        {"verify block", StateVerify, 300, "芯片 1 ：操作超时！"},
        {"blank check", StateBlankCheck, 1000, "芯片 1 ：操作超时！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineBench b;
        b.Start(c.state, true, 500);
        // Started directly, these steps lack the 300-tick block time-out that the preceding step
        // sets when it sends a block (see the download and program tests), so it is set by hand.
        if (c.state == StateDownload) b.channel->Op.TimeoutTicks = 300;
        if (c.state == StateVerify) b.channel->Op.TimeoutTicks = 300;
        b.Tick(c.ticks - 1);
        EXPECT_TRUE(b.channel->Op.ChannelBusy);
        EXPECT_TRUE(b.Lines().empty());
        b.Tick();
        EXPECT_EQ(b.Lines(), Lines{c.line});
        EXPECT_FALSE(b.channel->Op.ChannelBusy);
        EXPECT_EQ(b.gauge.foreColour(), kit::kRed);
        EXPECT_EQ(b.gauge.progress(), 500);
        b.Tick(5);
        EXPECT_EQ(b.Lines().size(), 1u) << "an ended operation is not supervised";
    }

    // The gauge creeps in the steps without block progress only.
    for (uint8_t state : {StateErase, StateBlankCheck, StateWriteOption, StateReadOption, StateProgram, StateVerify}) {
        EngineBench b;
        b.Start(state, false, 500);
        b.Tick(10);
        const bool creeps = state != StateProgram && state != StateVerify;
        EXPECT_EQ(b.gauge.progress(), creeps ? 11 : 1) << int(state);
    }
}

// After 900 of 1000 ticks, even an incomplete three-byte delivery that dispatches nothing restarts
// the time-out at 1000. The rest of the frame then completes the erase reply instead of a time-out
// firing.
TEST(EngineTimer, EveryDeliveryRestartsTheTimeOut) {
    EngineBench b;
    b.Start(StateErase, false, 500);
    b.Tick(900);
    const Bytes frame = ResultFrame(6);
    b.Deliver(Bytes(frame.begin(), frame.begin() + 3));
    EXPECT_EQ(b.channel->Op.TimeoutTicks, 1000);
    b.Deliver(Bytes(frame.begin() + 3, frame.end()));
    EXPECT_EQ(b.Lines(), Lines{"芯片1 ：擦除芯片操作成功!"});
}

// Every way an operation ends raises the one ended event once, after the
// handler's own lines, with the step, code and reason; a channel that was
// not busy raises none.
TEST(EngineEnd, EveryEndingRaisesOneEndedEvent) {
    struct Case {
        const char* name;
        uint8_t state;
        bool automatic;
        Bytes reply;  // empty: the unit stays silent until the time-out
        uint8_t code;
        bool timedOut, failed;
        std::string message;
    } cases[] = {
        {"erase done", StateErase, false, ResultFrame(6), 0, false, false, "芯片1 ：操作成功！"},
        {"not blank", StateBlankCheck, false, ResultFrame(0x15), 1, false, true, "芯片1 ：当前芯片不为空!"},
        {"Flash fault", StateProgram, true, ResultFrame(0x2C), 0x2C, false, true, "芯片1 ：Flash Memory错误！"},
        {"silent unit", StateErase, false, {}, 1, true, true, "芯片 1 ：操作超时！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineBench b;
        b.Start(c.state, c.automatic);
        if (c.reply.empty())
            b.Tick(1000);
        else
            b.Deliver(c.reply);
        // The event carries the state the operation was in, not the ended state, and its message
        // equals the line the handler logged.
        ASSERT_EQ(b.events.ends.size(), 1u);
        const protocol::OperationEnd& end = b.events.ends[0].end;
        EXPECT_EQ(end.State, c.state);
        EXPECT_EQ(end.Automatic, c.automatic);
        EXPECT_EQ(end.Code, c.code);
        EXPECT_EQ(end.TimedOut, c.timedOut);
        EXPECT_EQ(end.Failed, c.failed);
        EXPECT_FALSE(end.Aborted);
        EXPECT_EQ(end.Message, c.message);
        EXPECT_EQ(b.channel->Op.ResultCode, c.code);
        EXPECT_EQ(b.channel->Progress.Failed, c.failed);
        // A late answer to an ended operation ends nothing again.
        b.Deliver(ResultFrame(6));
        b.Tick(1000);
        EXPECT_EQ(b.events.ends.size(), 1u);
    }
}

}  // namespace
