#pragma once
// The per-channel operation engine: each reply of an online unit is
// dispatched on the channel's operation state, and the 10 ms timer
// supervises every busy channel with a time-out.
#include <cstdint>
#include <functional>
#include <string>

#include "kit/Controls.h"
#include "protocol/Channel.h"
#include "protocol/ConfigRecords.h"
#include "protocol/MessageLog.h"
#include "protocol/SharedState.h"

namespace protocol {

// A reply the programming states do not own, with its CheckReply result.
using ReplyHook = std::function<void(Channel& channel, uint8_t code)>;

// How an operation the front-end started ended: the step it ended in, the
// code it ended with (Channel::Op.ResultCode) and the message for it.
struct OperationEnd {
    uint8_t State = 0;        // OperationState of the step that ended it
    bool Automatic = false;   // part of an automatic sequence
    uint8_t Code = 0;         // 0 for success
    bool TimedOut = false;
    std::string Message;
};
using OperationEndHook = std::function<void(const Channel& channel, const OperationEnd& end)>;

// What the engine's handlers use besides the channel itself.
struct EngineContext {
    SharedState& State;
    MessageLog Log;
    kit::StatusBar& StatusBar1;            // panel 3 shows OnlineCounter
    // After each chip a channel finished programming (automatic sequence or
    // program alone): that channel's serial number moves on.
    std::function<void(Channel&)> AdvanceSerial;
    RecordSource Records;                  // what the chip header and configuration block are built from
    const RandomByteSource& RandomByte;    // their filler bytes
    // The report handler: frames a unit sends by itself (states 25,
    // 48, 240 and every state without a handler of its own).
    ReplyHook ReportReply = nullptr;
    // The read-back steps: chip memory, option bytes, chip identifier, read
    // at address, OTP data (states 13, 21, 22, 37, 27).
    ReplyHook ReadBackReply = nullptr;
    // The firmware upgrade's next block (state 160).
    ReplyHook FirmwareReply = nullptr;
    // Called once whenever a busy channel's operation ends, by a reply or by
    // its time-out (the per-chip records).
    OperationEndHook OperationEnded = nullptr;
};

// Time-outs in 10 ms ticks.
inline constexpr uint16_t kArmTimeoutTicks = 1000;
// The gauge of a step without block progress (blank check, erase in the
// automatic sequence, option bytes, read option bytes).
inline constexpr uint16_t kStepGaugeMax = 500;

// Starts supervising an operation: clears DownloadPhase, BlockCounter and
// RxCount, sets ChannelBusy, BlockTotal = FlashSizeKB and a 10 s time-out,
// and shows progress 1 of gaugeMax in blue. ChannelState is the caller's.
void ArmChannel(Channel& channel, const SharedState& state, uint16_t gaugeMax);

// Ends the operation: idle, state 48, the gauge full, blue for code 0 and
// red otherwise.
void EndOperation(Channel& channel, uint8_t code);

// A whole reply frame is buffered on an online channel: decodes and checks
// it and runs the handler of the channel's operation state.
void DispatchReply(Channel& channel, EngineContext& context);

// One 10 ms tick for one channel: the gauge creeps in the steps without
// block progress, and a silent unit's operation ends by its time-out.
void SuperviseChannel(Channel& channel, EngineContext& context);

// The reply handlers of the programming states, given the CheckReply result.
void RamCodeReply(Channel& channel, EngineContext& context, uint8_t code);
void DownloadReply(Channel& channel, EngineContext& context, uint8_t code);
void BlankCheckReply(Channel& channel, EngineContext& context, uint8_t code);
void EraseReply(Channel& channel, EngineContext& context, uint8_t code);
void ProgramReply(Channel& channel, EngineContext& context, uint8_t code);
void VerifyReply(Channel& channel, EngineContext& context, uint8_t code);
void OptionReply(Channel& channel, EngineContext& context, uint8_t code);

// Fails the operation with a code: ends it (with 1, or the code itself for
// the verify mismatch) and reports the code's message for the state the
// reply arrived in.
void FailOperation(Channel& channel, EngineContext& context, uint8_t code);

// Sets the gauge's progress, held within its maximum.
void SetGaugeProgress(kit::Gauge& gauge, int progress);

}  // namespace protocol
