#include "protocol/ChannelEngine.h"

#include <algorithm>

#include "protocol/ChannelLink.h"
#include "protocol/OperationState.h"
#include "protocol/ResultText.h"

namespace protocol {

void SetGaugeProgress(kit::Gauge& gauge, int progress) { gauge.setProgress(std::clamp(progress, 0, gauge.maxValue())); }

void ArmChannel(Channel& channel, const SharedState& state, uint16_t gaugeMax) {
    ChannelOperation& op = channel.Op;
    op.DownloadPhase = 0;
    op.BlockCounter = 0;
    channel.Link.RxCount = 0;
    op.ChannelBusy = true;
    op.BlockTotal = state.Image.FlashSizeKB;
    op.TimeoutTicks = kArmTimeoutTicks;
    channel.Gauge.setMaxValue(gaugeMax);
    SetGaugeProgress(channel.Gauge, 1);
    channel.Gauge.setForeColour(kit::kBlue);
}

void EndOperation(Channel& channel, uint8_t code) {
    channel.Op.ChannelBusy = false;
    channel.Op.ChannelState = StateEnded;
    channel.Op.ResultCode = code;
    channel.ChipContent = {};
    channel.Gauge.setForeColour(code == 0 ? kit::kBlue : kit::kRed);
    channel.Gauge.setProgress(channel.Gauge.maxValue());
}

void FailOperation(Channel& channel, EngineContext& context, uint8_t code) {
    const uint8_t state = channel.Op.ChannelState;
    EndOperation(channel, code == kResultVerifyMismatch ? code : 1);
    channel.Op.ResultCode = code;
    context.Log.ReportResult(channel.Number.Value(), code, state);
}

namespace {

void Hand(const ReplyHook& hook, Channel& channel, uint8_t code) {
    if (hook) hook(channel, code);
}

// The channel's operation as it stood before a reply or a tick.
struct Before {
    bool busy;
    uint8_t state;
    bool automatic;
};

Before Take(const Channel& channel) { return {channel.Op.ChannelBusy, channel.Op.ChannelState, channel.Op.AutoSequence}; }

// Tells the context when the reply or tick has ended a busy operation.
void ReportEnd(const EngineContext& context, const Channel& channel, const Before& before, bool timedOut) {
    if (!context.OperationEnded || !before.busy || channel.Op.ChannelBusy) return;
    OperationEnd end{before.state, before.automatic, channel.Op.ResultCode, timedOut, {}};
    const int n = channel.Number.Value();
    if (timedOut)
        end.Message = TimeoutMessage(n, before.state);
    else if (before.state == StateBlankCheck && end.Code == 1)
        end.Message = "芯片" + channel.Number.Text() + " ：当前芯片不为空!";
    else
        end.Message = ResultMessage(n, end.Code, before.state);
    context.OperationEnded(channel, end);
}

void HandReply(Channel& channel, EngineContext& context);

}  // namespace

void DispatchReply(Channel& channel, EngineContext& context) {
    const Before before = Take(channel);
    HandReply(channel, context);
    ReportEnd(context, channel, before, false);
}

namespace {

void HandReply(Channel& channel, EngineContext& context) {
    uint16_t count = channel.Link.RxCount;
    const DecodeStatus decoded = DecodeFrame(channel.Link, count);
    if (decoded.status != 0) {
        FailOperation(channel, context, decoded.status);
        return;
    }
    channel.Link.ReplyLength = decoded.length;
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

}  // namespace

void SuperviseChannel(Channel& channel, EngineContext& context) {
    ChannelOperation& op = channel.Op;
    if (!op.ChannelBusy) return;
    switch (op.ChannelState) {
        case StateErase:
        case StateBlankCheck:
        case StateWriteOption:
        case StateReadOption: SetGaugeProgress(channel.Gauge, channel.Gauge.progress() + 1); break;
        default: break;
    }
    // A counter already at 0 times out on this tick instead of wrapping round.
    if (op.TimeoutTicks > 0) --op.TimeoutTicks;
    if (op.TimeoutTicks > 0) return;
    const Before before = Take(channel);
    context.Log.LogLine(TimeoutMessage(channel.Number.Value(), op.ChannelState));
    EndOperation(channel, 1);
    ReportEnd(context, channel, before, true);
}

}  // namespace protocol
