#pragma once
// The firmware file the demo puts beside the executable, so that start-up
// finds one of the simulated units' own version.
#include <string>

namespace demo {

enum class FirmwareOutcome { Written, AlreadyThere, Failed };

struct FirmwareResult {
    FirmwareOutcome outcome = FirmwareOutcome::Failed;
    std::string error;  // why it failed
};

// Writes a valid firmware file of the version to path unless a file of
// that name exists; an existing file is never replaced. The file appears
// whole or not at all: it is written under a temporary name in the same
// folder and then linked to its name.
FirmwareResult WriteFirmwareIfAbsent(const std::string& path, const std::string& version);

}  // namespace demo
