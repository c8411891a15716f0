#pragma once
// The per-channel operation engine: each reply of an online unit is
// dispatched on the channel's operation state, and the 10 ms timer
// supervises every busy channel with a time-out.
#include <functional>

#include "kit/Controls.h"
#include "protocol/Channel.h"
#include "protocol/ConfigRecords.h"
#include "protocol/MessageLog.h"
#include "protocol/SharedState.h"

namespace protocol {

// What the engine's handlers use besides the channel itself.
struct EngineContext {
    SharedState& State;
    MessageLog Log;
    kit::StatusBar& StatusBar1;              // panel 3 shows OnlineCounter
    std::function<void()> AdvanceSerials;    // after each chip an automatic sequence finished
    RecordSource Records;                    // what the chip header and configuration block are built from
    const RandomByteSource& RandomByte;      // their filler bytes
};

// A whole reply frame is buffered on an online channel. Each operation
// state gets its reply handler beside this one (RamCodeReply,
// DownloadReply, BlankCheckReply, EraseReply, ProgramReply, VerifyReply,
// OptionReply); the read-back, firmware and report states hand over to
// their own folders.
void DispatchReply(Channel& channel, EngineContext& context);

// One 10 ms tick for one channel.
void SuperviseChannel(Channel& channel, EngineContext& context);

}  // namespace protocol
