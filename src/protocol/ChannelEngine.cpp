/*
 * Drives one channel's operation from start to end: ArmChannel starts supervision, DispatchReply
 * routes each decoded and checked reply by ChannelState to a handler or hook, and SuperviseChannel
 * runs once per 10 ms tick. Every ending goes through EndOperation, which clears ChannelBusy,
 * records the result code and raises OperationEnded only when the channel had been busy.
 * ShowProgress keeps the gauge within its maximum and is how every gauge change reaches the
 * events.
 */
#include "protocol/ChannelEngine.h"

#include <algorithm>

#include "protocol/ChannelLink.h"
#include "protocol/OperationState.h"
#include "protocol/ResultText.h"

namespace protocol {

void ShowProgress(Channel& channel, EngineEvents& events, int position) {
    // Clamps into 0..Maximum, and a negative Maximum counts as 0: with Maximum 500, a position of
    // 501 shows as 500 and -3 shows as 0.
    channel.Progress.Position = std::clamp(position, 0, std::max(channel.Progress.Maximum, 0));
    events.ProgressChanged(channel);
}

void ShowProgress(Channel& channel, EngineEvents& events, int position, int maximum) {
    // The maximum is stored first so that the position is clamped against the new maximum rather
    // than the old one.
    channel.Progress.Maximum = maximum;
    ShowProgress(channel, events, position);
}

void ArmChannel(Channel& channel, const SharedState& state, uint16_t gaugeMax, EngineEvents& events) {
    ChannelOperation& op = channel.Op;
    op.DownloadPhase = 0;
    op.BlockCounter = 0;
    channel.Link.RxCount = 0;
    op.ChannelBusy = true;
    op.BlockTotal = state.Image.FlashSizeKB;
    op.TimeoutTicks = kArmTimeoutTicks;
    channel.Progress.Failed = false;
    ShowProgress(channel, events, 1, gaugeMax);
}

void EndOperation(Channel& channel, EngineEvents& events, OperationEnd end) {
    ChannelOperation& op = channel.Op;
    // Read before ChannelBusy is cleared, so a second ending of a channel that is already idle
    // still updates its fields but raises no second OperationEnded.
    const bool wasBusy = op.ChannelBusy;
    end.State = op.ChannelState;
    end.Automatic = op.AutoSequence;
    // Failed can only be added here, never cleared: code 0 with TimedOut set still counts as
    // failed.
    end.Failed = end.Failed || end.Code != 0 || end.TimedOut || end.Aborted || end.Dropped;
    op.ChannelBusy = false;
    op.ResultCode = end.Code;
    if (end.Dropped) {
        if (wasBusy) events.OperationEnded(channel, end);
        return;
    }
    op.ChannelState = StateEnded;
    // With ChipContent emptied, the next operation's header and ChipFlash fall back to the shared
    // image.
    channel.ChipContent = {};
    channel.Progress.Failed = end.Failed;
    ShowProgress(channel, events, channel.Progress.Maximum);
    if (wasBusy) events.OperationEnded(channel, end);
}

void EndOperation(Channel& channel, EngineEvents& events, uint8_t code) {
    OperationEnd end;
    end.Code = code;
    // Only code 1 during the blank check gets the not-blank message; every other case uses
    // ResultMessage for the current state.
    if (channel.Op.ChannelState == StateBlankCheck && code == 1)
        end.Message = "芯片" + channel.Number.Text() + " ：当前芯片不为空!";
    else
        end.Message = ResultMessage(channel.Number.Value(), code, channel.Op.ChannelState);
    EndOperation(channel, events, std::move(end));
}

void ReportResult(EngineEvents& events, ChannelNumber channel, uint8_t code, uint8_t state) {
    if (IsSuccessCode(code)) events.Beep();
    events.ResultLine(channel, ResultMessage(channel.Value(), code, state));
}

void FailOperation(Channel& channel, EngineContext& context, uint8_t code) {
    // Captured before EndOperation sets StateEnded, so both the reported line and the end message
    // name the step the reply arrived in.
    const uint8_t state = channel.Op.ChannelState;
    ReportResult(context.Events, channel.Number, code, state);
    OperationEnd end;
    end.Code = code;
    end.Failed = true;
    end.Message = ResultMessage(channel.Number.Value(), code, state);
    EndOperation(channel, context.Events, std::move(end));
}

AbortOutcome AbortOperations(Channels& channels, EngineEvents& events, const std::string& reason,
                             std::optional<ChannelNumber> only) {
    AbortOutcome outcome;
    for (Channel& ch : channels) {
        // Idle channels are skipped, and so is every other channel when only is given.
        if (!ch.Op.ChannelBusy || (only && ch.Number != *only)) continue;
        if (ch.Op.ChannelState == StateFirmwareUpgrade) {
            outcome.LeftRunning.push_back(ch.Number);
            continue;
        }
        OperationEnd end;
        end.Code = kResultAborted;
        end.Aborted = true;
        end.Message = "aborted: " + reason;
        EndOperation(ch, events, std::move(end));
        outcome.Aborted.push_back(ch.Number);
    }
    return outcome;
}

namespace {

// With no hook set the reply is ignored, and a busy channel then ends only through a later reply
// or SuperviseChannel's time-out.
void Hand(const ReplyHook& hook, Channel& channel, uint8_t code) {
    if (hook) hook(channel, code);
}

}  // namespace

void DispatchReply(Channel& channel, EngineContext& context) {
    uint16_t count = channel.Link.RxCount;
    const DecodeStatus decoded = DecodeFrame(channel.Link, count);
    // A decode failure ends the operation as failed, with the decode status used as the result
    // code.
    if (decoded.status != 0) {
        FailOperation(channel, context, decoded.status);
        return;
    }
    channel.Link.ReplyLength = decoded.length;
    // A bad checksum is not failed here; the code goes to the state's handler or hook, which
    // decides what to do with it.
    const uint8_t code = CheckReply(channel.Link, decoded.length);
    switch (channel.Op.ChannelState) {
        case StateRamCode: RamCodeReply(channel, context, code); break;
        case StateDownload: DownloadReply(channel, context, code); break;
        case StateBlankCheck: BlankCheckReply(channel, context, code); break;
        case StateErase: EraseReply(channel, context, code); break;
        case StateProgram: ProgramReply(channel, context, code); break;
        case StateVerify: VerifyReply(channel, context, code); break;
        case StateWriteOption: OptionReply(channel, context, code); break;
        case StateReadFlash:
        case StateReadOption:
        case StateReadChipId:
        case StateReadOtp: Hand(context.ReadBackReply, channel, code); break;
        case StateReadAddress:
            // Reading at an address is channel 1's alone.
            Hand(channel.Number == ChannelNumber(1) ? context.ReadBackReply : context.ReportReply, channel, code);
            break;
        case StateFirmwareUpgrade: Hand(context.FirmwareReply, channel, code); break;
        default: Hand(context.ReportReply, channel, code); break;
    }
}

void SuperviseChannel(Channel& channel, EngineContext& context) {
    ChannelOperation& op = channel.Op;
    if (!op.ChannelBusy) return;
    switch (op.ChannelState) {
        case StateErase:
        case StateBlankCheck:
        case StateWriteOption:
        // Adds one per tick until ShowProgress's clamp holds it at the maximum: armed at 1 of
        // kStepGaugeMax 500, the gauge is full after 499 ticks.
        case StateReadOption: ShowProgress(channel, context.Events, channel.Progress.Position + 1); break;
        default: break;
    }
    // A counter already at 0 times out on this tick instead of wrapping round.
    if (op.TimeoutTicks > 0) --op.TimeoutTicks;
    // Armed with kArmTimeoutTicks 1000, the 1000th silent tick brings the counter to 0 and ends
    // the operation, 10 s after arming.
    if (op.TimeoutTicks > 0) return;
    OperationEnd end;
    end.Code = 1;
    end.TimedOut = true;
    end.Message = TimeoutMessage(channel.Number.Value(), op.ChannelState);
    // Logged before EndOperation, so the time-out line comes ahead of the OperationEnded event.
    context.Events.LogLine(end.Message);
    EndOperation(channel, context.Events, std::move(end));
}

}  // namespace protocol
