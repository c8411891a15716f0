#pragma once
// What the operation engine tells the front-end: the one narrow interface
// the engine calls. The engine knows no control and no colour; the window
// (app::MainForm) implements these once and puts them into its gauges, log,
// status panel, boxes and records, and fans them out to other listeners.
#include <cstdint>
#include <string>

#include "protocol/ChannelNumber.h"

namespace protocol {

class Channel;

// How an operation ended: the step it ended in, the code it ended with
// (Channel::Op.ResultCode) and the reason in words.
struct OperationEnd {
    uint8_t State = 0;       // OperationState of the step that ended it
    bool Automatic = false;  // part of an automatic sequence
    uint8_t Code = 0;        // 0 for success
    bool TimedOut = false;
    bool Aborted = false;  // ended by AbortOperations (Code is kResultAborted)
    bool Failed = false;   // set by EndOperation: any code but 0, a time-out or an abort
    // A receive error drops the operation where it stood: the channel goes
    // idle, but its state and progress stay as they were.
    bool Dropped = false;
    std::string Message;
};

// The fields of a unit's production report that passed the header test.
struct ReportFrame {
    uint8_t Step = 0;
    uint8_t Result = 0;
    uint16_t Position = 0;
    uint16_t Size = 0;
};

class EngineEvents {
public:
    virtual ~EngineEvents() = default;

    // The channel's Progress (position, maximum, failed) has changed.
    virtual void ProgressChanged(const Channel& channel) = 0;
    // A line of the information log; the front-end adds the time.
    virtual void LogLine(const std::string& text) = 0;
    // A line of the information log as it stands (the production totals).
    virtual void PlainLine(const std::string& text) = 0;
    // The result message of a step (a unit's result code in words).
    virtual void ResultLine(ChannelNumber channel, const std::string& text) = 0;
    // A busy channel's operation has ended: raised once per operation, by
    // EndOperation alone.
    virtual void OperationEnded(const Channel& channel, const OperationEnd& end) = 0;
    // The automatic sequence finished a chip; SharedState::OnlineCounter
    // has moved on to onlineCounter.
    virtual void ChipCounted(const Channel& channel, uint32_t onlineCounter) = 0;
    // A unit's own production report, once the report handler has taken it
    // (a final report is already counted).
    virtual void ChipReported(const Channel& channel, const ReportFrame& frame) = 0;
    // A byte read back differs from the image: true goes on with the next
    // differing byte, false stops comparing.
    virtual bool ConfirmMismatch(const std::string& text) = 0;
    // A step succeeded.
    virtual void Beep() = 0;
    // A fault the operator must see at once (an error box).
    virtual void Error(const std::string& text) = 0;
};

}  // namespace protocol
