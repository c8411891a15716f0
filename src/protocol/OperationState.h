#pragma once
// A channel's operation state: which step its outstanding packet belongs to,
// and so which handler its unit's next reply goes to.
#include <cstdint>

namespace protocol {

enum OperationState : uint8_t {
    StateDownload = 0,  // configuration and image to the unit (programmer-level)
    StateErase = 3,
    StateBlankCheck = 5,
    StateProgram = 7,
    StateVerify = 9,
    StateReadFlash = 13,
    StateWriteOption = 19,
    StateReadOption = 21,
    StateReadChipId = 22,
    StateWriteOtp = 25,
    StateReadOtp = 27,
    StateRamCode = 32,
    StateReadAddress = 37,
    StateEnded = 48,
    StateFirmwareUpgrade = 160,
    StateIdle = 240,  // identified, nothing running
};

}  // namespace protocol
