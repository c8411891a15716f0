#pragma once
// Result codes of the units and of the link, and the channel messages that
// report them.
#include <cstdint>
#include <string>

#include "records/PacketCodes.h"

namespace protocol {

using records::packet::IsSuccessCode;
using records::packet::kResultDone;
using records::packet::kResultOk;
constexpr uint8_t kResultVerifyMismatch = 0x31;
// The port reported a line error while a reply was awaited.
constexpr uint8_t kResultSerialError = 0xE0;
// The operation was abandoned by the program (a signal, the window closed,
// an operator stop): AbortOperations. Like 0xE0 a code of this side, never
// one a unit sends; records carry it with "aborted: " + the reason.
constexpr uint8_t kResultAborted = 0xE1;
// The unit went away (its port hung up or vanished) during the operation.
// A code of this side as well; records carry it with kUnitDisconnected.
constexpr uint8_t kResultDisconnected = 0xE2;
inline constexpr const char* kUnitDisconnected = "unit disconnected";

// The text of a code; an unlisted code is shown with its number.
std::string ResultText(uint8_t code);

// The result message of a code on a channel: "编程器N ：text" (the unit)
// when the state is the download state, else "芯片N ：text" (the chip in
// its socket).
std::string ResultMessage(int channel, uint8_t code, uint8_t state);

// The message of a channel whose unit did not answer in time.
std::string TimeoutMessage(int channel, uint8_t state);

}  // namespace protocol
