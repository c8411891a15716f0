#pragma once
// The commands that start operations on the units, one identifier each, and
// the hook through which a precondition that concerns only some of them
// (a station lock refusing erase, say) is added in one place.
#include <functional>
#include <optional>

#include "app/CommandResult.h"

namespace app {

enum class CommandId {
    // operator commands (button bar, "&Command")
    Download,
    AutoProgram,
    BlankCheck,
    Erase,
    Program,
    Verify,
    ReadOptionBytes,
    WriteOptionBytes,
    WriteOtp,
    RestartUnits,
    // read-back ("&Command", "Else")
    ReadChipMemory,
    ReadChipId,
    ReadAddress,
    ReadOtp,
    // the units' own firmware
    FirmwareUpgrade,
};

// A precondition of its own, asked before any of the command's own checks,
// lines or boxes: nothing when the command may go on; otherwise why it may
// not, after telling the operator (its box or log line) itself. A refused
// command changes nothing and starts nothing.
using CommandPrecondition = std::function<std::optional<NotStarted>(CommandId)>;

}  // namespace app
