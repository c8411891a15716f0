#pragma once
// The per-channel operation engine: each reply of an online unit is
// dispatched on the channel's operation state, and the 10 ms timer
// supervises every busy channel with a time-out.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Channel.h"
#include "protocol/ConfigRecords.h"
#include "protocol/EngineEvents.h"
#include "protocol/SharedState.h"

namespace protocol {

// A reply the programming states do not own, with its CheckReply result.
using ReplyHook = std::function<void(Channel& channel, uint8_t code)>;

// What the engine's handlers use besides the channel itself.
struct EngineContext {
    SharedState& State;
    EngineEvents& Events;  // everything the front-end is told
    // After each chip a channel finished programming (automatic sequence or
    // program alone): that channel's serial number moves on.
    std::function<void(Channel&)> AdvanceSerial;
    RecordSource Records;                // what the chip header and configuration block are built from
    const RandomByteSource& RandomByte;  // their filler bytes
    // The report handler: frames a unit sends by itself (states 25,
    // 48, 240 and every state without a handler of its own).
    ReplyHook ReportReply = nullptr;
    // The read-back steps: chip memory, option bytes, chip identifier, read
    // at address, OTP data (states 13, 21, 22, 37, 27).
    ReplyHook ReadBackReply = nullptr;
    // The firmware upgrade's next block (state 160).
    ReplyHook FirmwareReply = nullptr;
};

// Time-outs in 10 ms ticks.
inline constexpr uint16_t kArmTimeoutTicks = 1000;
// The gauge of a step without block progress (blank check, erase in the
// automatic sequence, option bytes, read option bytes).
inline constexpr uint16_t kStepGaugeMax = 500;

// Starts supervising an operation: clears DownloadPhase, BlockCounter and
// RxCount, sets ChannelBusy, BlockTotal = FlashSizeKB and a 10 s time-out,
// and shows progress 1 of gaugeMax, not failed. ChannelState is the caller's.
void ArmChannel(Channel& channel, const SharedState& state, uint16_t gaugeMax, EngineEvents& events);

// The one end of every operation (replies, failures, time-outs, receive
// errors, aborts, read-back and firmware endings): idle, state 48, the
// progress full and failed unless the end is a clean 0 (a Dropped end
// leaves state and progress as they stood). end.State and
// end.Automatic are taken from the channel; end.Failed is set here. When
// the channel was busy, raises EngineEvents::OperationEnded once, as the
// ending's last step: a handler ends the operation after its own log lines.
void EndOperation(Channel& channel, EngineEvents& events, OperationEnd end);
// Ends with a code: its message is the code's result message for the step
// (the blank check's "not blank" for code 1 there).
void EndOperation(Channel& channel, EngineEvents& events, uint8_t code);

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

// Fails the operation with a code: reports the code's message for the
// state the reply arrived in (a beep for a success code), then ends the
// operation with that code, failed whatever the code.
void FailOperation(Channel& channel, EngineContext& context, uint8_t code);

// The result message of a code for a channel's step, with the unit's prefix
// for the download state and the chip's otherwise; beeps on a success code.
void ReportResult(EngineEvents& events, ChannelNumber channel, uint8_t code, uint8_t state);

// Sets the channel's progress, held within its maximum (with a new maximum
// first when given), and tells the events.
void ShowProgress(Channel& channel, EngineEvents& events, int position);
void ShowProgress(Channel& channel, EngineEvents& events, int position, int maximum);

// What AbortOperations did.
struct AbortOutcome {
    std::vector<ChannelNumber> Aborted;      // ended with kResultAborted
    std::vector<ChannelNumber> LeftRunning;  // firmware upgrades: never cut, they end by themselves
};
// Ends every busy channel's operation with the aborted outcome: code
// kResultAborted, Aborted set, the message "aborted: " + reason, through
// EndOperation (so each chip gets its record). A firmware upgrade is never
// cut: such a channel keeps running and is named in LeftRunning. Idle
// channels are left alone. With only, that one channel alone.
AbortOutcome AbortOperations(Channels& channels, EngineEvents& events, const std::string& reason,
                             std::optional<ChannelNumber> only = std::nullopt);

}  // namespace protocol
