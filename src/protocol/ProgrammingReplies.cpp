// The reply handlers of the programming states: RAM code, download, blank
// check, erase, program, verify and option bytes. Each either sends the
// next packet, moves the channel on to the next step of the automatic
// sequence, or ends the operation.
#include <cstdio>
#include <string>

#include "protocol/ChannelEngine.h"
#include "protocol/CommandSenders.h"
#include "protocol/OperationState.h"
#include "protocol/PacketCodes.h"
#include "protocol/ResultText.h"

namespace protocol {

namespace {

// Result codes from the unit that only the blank-check reply tells apart.
constexpr uint8_t kResultNotBlank = 0x15;
constexpr uint8_t kResultWriteProtected = 0x10;
constexpr uint8_t kResultReadProtected = 0x13;

std::string Chip(const Channel& channel) { return "芯片" + channel.Number.Text() + " ："; }

void Log(EngineContext& context, const std::string& text) { context.Events.LogLine(text); }

// The state is set and the channel armed before the erase packet goes out, so the erase state is
// in force when its reply comes back. The gauge uses the fixed step scale.
void StartErase(Channel& channel, EngineContext& context) {
    Log(context, Chip(channel) + "芯片擦除......");
    channel.Op.ChannelState = StateErase;
    ArmChannel(channel, context.State, kStepGaugeMax, context.Events);
    SendChipOperation(channel, context, CmdChipOperation, SubErase);
}

// The gauge is scaled in KB of flash, which matches BlockCounter, itself counted in KB.
void StartProgram(Channel& channel, EngineContext& context) {
    Log(context, Chip(channel) + "开始芯片编程...");
    channel.Op.ChannelState = StateProgram;
    ArmChannel(channel, context.State, context.State.Image.FlashSizeKB, context.Events);
    SendProgramStep(channel, context);
}

// The chip got its content: a serial number written into it is taken.
void ChipProgrammed(Channel& channel, EngineContext& context) {
    // The serial is kept as written only when the chip content has flash bytes. AdvanceSerial is
    // still called whenever it is set.
    if (!channel.ChipContent.Flash.empty()) channel.LastSerialWritten = channel.ChipContent.Serial;
    if (context.AdvanceSerial) context.AdvanceSerial(channel);
}

// An automatic sequence has finished its chip.
void CountChip(Channel& channel, EngineContext& context) {
    // OnlineCounter lives in SharedState, so all four channels add to one number.
    ++context.State.OnlineCounter;
    context.Events.ChipCounted(channel, context.State.OnlineCounter);
}

// The counter moves on by kBlockKB, and the gauge shows one more than the counter, for example
// counter 8 shows 9.
void NextBlockProgress(Channel& channel, EngineContext& context) {
    channel.Op.BlockCounter = static_cast<uint16_t>(channel.Op.BlockCounter + kBlockKB);
    ShowProgress(channel, context.Events, channel.Op.BlockCounter + 1);
}

// Code 0 ends successfully; the blank check ends with 1 when a manual check finds the chip not
// blank.
void End(Channel& channel, EngineContext& context, uint8_t code) { EndOperation(channel, context.Events, code); }

}  // namespace

void RamCodeReply(Channel& channel, EngineContext& context, uint8_t code) {
    // On success the channel moves to the download state, and its gauge is scaled to the flash
    // size in KB.
    if (!IsSuccessCode(code)) return FailOperation(channel, context, code);
    channel.Op.ChannelState = StateDownload;
    // Only the first unit announces the data download.
    if (channel.Number == ChannelNumber(1)) Log(context, "编程器1 ：下载数据......");
    ArmChannel(channel, context.State, context.State.Image.FlashSizeKB, context.Events);
    SendDownloadStep(channel, context);
}

void DownloadReply(Channel& channel, EngineContext& context, uint8_t code) {
    if (!IsSuccessCode(code)) return FailOperation(channel, context, code);
    ChannelOperation& op = channel.Op;
    // Phase 0 is the first download step. Its reply resets the counter, so the first image block
    // goes from KB 0.
    if (op.DownloadPhase == 0) {
        op.DownloadPhase = 1;
        op.BlockCounter = 0;
        SendDownloadStep(channel, context);
    } else {
        // Each later reply moves on one block until BlockTotal is reached. Then the unit is sent
        // its restart packet and the operation ends. That path returns before the progress update
        // below.
        op.BlockCounter = static_cast<uint16_t>(op.BlockCounter + kBlockKB);
        if (op.BlockCounter < op.BlockTotal) {
            SendDownloadStep(channel, context);
        } else {
            Log(context, "编程器" + channel.Number.Text() + " : 下载操作成功!");
            SendRestart(channel);
            return End(channel, context, 0);
        }
    }
    ShowProgress(channel, context.Events, op.BlockCounter + 1);
}

// A chip reported write or read protected ends in failure unless an automatic sequence is running;
// in that case it is erased.
void BlankCheckReply(Channel& channel, EngineContext& context, uint8_t code) {
    const bool automatic = channel.Op.AutoSequence;
    if (IsSuccessCode(code)) {
        Log(context, Chip(channel) + "当前芯片为空!");
        if (automatic)
            StartProgram(channel, context);
        else
            End(channel, context, 0);
    } else if (code == kResultNotBlank) {
        Log(context, Chip(channel) + "当前芯片不为空!");
        if (automatic)
            StartErase(channel, context);
        else
            End(channel, context, 1);
    } else if ((code == kResultWriteProtected || code == kResultReadProtected) && automatic) {
        // The same as StartErase except for the log text.
        Log(context, Chip(channel) + "芯片已保护，擦除芯片...");
        channel.Op.ChannelState = StateErase;
        ArmChannel(channel, context.State, kStepGaugeMax, context.Events);
        SendChipOperation(channel, context, CmdChipOperation, SubErase);
    } else {
        FailOperation(channel, context, code);
    }
}

void EraseReply(Channel& channel, EngineContext& context, uint8_t code) {
    if (!IsSuccessCode(code)) return FailOperation(channel, context, code);
    Log(context, Chip(channel) + "擦除芯片操作成功!");
    if (channel.Op.AutoSequence)
        StartProgram(channel, context);
    else
        End(channel, context, 0);
}

void ProgramReply(Channel& channel, EngineContext& context, uint8_t code) {
    if (!IsSuccessCode(code)) return FailOperation(channel, context, code);
    ChannelOperation& op = channel.Op;
    // Each good block renews the time-out, so a long image does not run out of time as a whole.
    op.TimeoutTicks = kArmTimeoutTicks;
    NextBlockProgress(channel, context);
    if (op.BlockCounter < op.BlockTotal) {
        SendProgramStep(channel, context);
        return;
    }
    Log(context, Chip(channel) + "编程操作成功!");
    // A manual program ends here and takes the serial. An automatic one goes on to verify, with a
    // gauge of twice the flash size.
    if (!op.AutoSequence) {
        ChipProgrammed(channel, context);
        return End(channel, context, 0);
    }
    Log(context, Chip(channel) + "开始数据校验......");
    op.ChannelState = StateVerify;
    ArmChannel(channel, context.State, static_cast<uint16_t>(2 * context.State.Image.FlashSizeKB), context.Events);
    SendReadStep(channel, context);
}

void OptionReply(Channel& channel, EngineContext& context, uint8_t code) {
    if (!IsSuccessCode(code)) return FailOperation(channel, context, code);
    Log(context, Chip(channel) + "设置保护操作成功!");
    // Only an automatic sequence takes the serial and counts the chip here. A manual option write
    // just ends.
    if (channel.Op.AutoSequence) {
        ChipProgrammed(channel, context);
        CountChip(channel, context);
    }
    End(channel, context, 0);
}

namespace {

// Compares the read block in the reply with the image, row by row; asks
// the operator about each differing byte of the first differing row.
// Returns whether the block matched.
bool BlockMatches(Channel& channel, EngineContext& context) {
    // The read data starts at kPacketDataOffset in the decoded reply.
    const uint8_t* chip = channel.Link.PacketBuffer.get() + kPacketDataOffset;
    const image::ImageState& image = context.State.Image;
    const std::span<const uint8_t> flash = ChipFlash(channel, context);
    constexpr uint32_t kRowBytes = 16;
    constexpr uint32_t kRows = kDataBlockSize / kRowBytes;
    const uint32_t lastIndex = image.FlashEnd & 0xFFFFF;
    for (uint32_t r = 0; r < kRows; ++r) {
        // BlockCounter is in KB and each KB is 64 rows of 16 bytes. Block 4, row 0 gives image
        // offset 4096.
        const uint32_t a = (static_cast<uint32_t>(channel.Op.BlockCounter) * 64 + r) * kRowBytes;
        // A row past FlashEnd, or past the chip's flash span, ends the comparison as a match, rows
        // left in the block included.
        if (a > lastIndex || a + kRowBytes > flash.size()) return true;
        bool differs = false;
        for (uint32_t j = 0; j < kRowBytes; ++j) {
            const uint8_t want = flash[a + j];
            const uint8_t got = chip[r * kRowBytes + j];
            if (want == got) continue;
            differs = true;
            char text[160];
            std::snprintf(text, sizeof text, "Chip %d ：Buffer Address 0x%08X = 0x%02X, Chip = 0x%02X",
                          channel.Number.Value(), a + j + image.FlashStart, want, got);
            // Declining only stops the listing of further bytes. The differing row fails the block
            // either way.
            if (!context.Events.ConfirmMismatch(text)) break;
        }
        if (differs) return false;
    }
    return true;
}

}  // namespace

void VerifyReply(Channel& channel, EngineContext& context, uint8_t code) {
    // A read answers with data; a result code, even a success code, means
    // the unit could not read the block.
    if (code != kResultOk) return FailOperation(channel, context, code);
    ChannelOperation& op = channel.Op;
    // A reply shorter than a block would be compared with what the buffer
    // held before: it is a damaged reply, not a verified block.
    if (channel.Link.ReplyLength < kDataBlockSize + kPacketFixedBytes)
        return FailOperation(channel, context, FrameFormatError);
    if (!BlockMatches(channel, context)) return FailOperation(channel, context, kResultVerifyMismatch);
    NextBlockProgress(channel, context);
    if (op.BlockCounter < op.BlockTotal) {
        SendReadStep(channel, context);
        return;
    }
    // The counter is left at 0 for whatever step follows the verify.
    op.BlockCounter = 0;
    Log(context, Chip(channel) + "Flash数据校验成功!");
    if (!op.AutoSequence) return End(channel, context, 0);
    // With read protection on, the chip is taken and counted in OptionReply after the option
    // write, not here.
    if (context.State.Config.RopEnable) {
        Log(context, Chip(channel) + "写Option Byte......");
        op.ChannelState = StateWriteOption;
        ArmChannel(channel, context.State, kStepGaugeMax, context.Events);
        SendWriteOption(channel, context);
        return;
    }
    ChipProgrammed(channel, context);
    CountChip(channel, context);
    End(channel, context, 0);
}

}  // namespace protocol
