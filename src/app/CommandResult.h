#pragma once
// What an operator command did: the channels it started, or why nothing
// started. The window ignores it (its boxes said why); the command line
// decides its output and exit status from it.
#include <vector>

#include "protocol/ChannelNumber.h"

namespace app {

enum class NotStarted {
    None,             // channels started (Started is not empty)
    NoChip,           // no chip chosen
    NoImage,          // the command needs an image and none is loaded
    SettingsRefused,  // a setting is no number, or the serial address lies outside the chip
    NoUnit,           // no unit online and idle (busy units are not taken)
    Cancelled,        // its dialog was closed without a choice
    NoFirmwareFile,   // the firmware file is missing
    FirmwareInvalid,  // the firmware file cannot be used
    Locked,           // the station is locked for production and the command is one the lock refuses
    RecordsWaiting,   // chip records cannot be written (records/stopWhenUnwritable)
};

struct CommandResult {
    std::vector<protocol::ChannelNumber> Started;
    NotStarted Why = NotStarted::None;

    bool AnyStarted() const { return !Started.empty(); }
    static CommandResult Refused(NotStarted why) { return {{}, why}; }
};

}  // namespace app
