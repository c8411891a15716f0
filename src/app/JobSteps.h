#pragma once
// What the file, project and chip-selection commands ask of the form around
// them: the lock's and the busy channels' refusals, the job's names as the
// controls and the records show them, the units' jobs.
#include <string>

#include "app/StationLock.h"
#include "ledger/Scheme.h"
#include "protocol/ConfigRecords.h"

namespace app {

class JobSteps {
public:
    virtual ~JobSteps() = default;
    // While locked: logs and shows the refusal and returns true.
    virtual bool RefusedWhileLocked(LockedAction action) = 0;
    // While a channel is busy: shows the box that says to wait and returns true.
    virtual bool RefusedWhileBusy() = 0;
    // Logs the warning when the units' jobs and the loaded one differ.
    virtual void NoteUnitsJob() = 0;
    // Shows the chip name of the state; a changed text runs the chip
    // selection's MCUNameEditChange. True when the text changed.
    virtual bool ShowChipName() = 0;
    // The image's name in the state and the controls that show it.
    virtual void SetImageName(const std::string& name) = 0;
    // The job's name the records carry.
    virtual void SetJobName(const std::string& name) = 0;
    // The option bytes' sum brought up to date with the buffer.
    virtual void UpdateOptionSum() = 0;
    // The settings collected into the configuration state (a setting that is
    // no number throws, with its box).
    virtual void CollectConfig() = 0;
    // What the wire records are built from now.
    virtual protocol::RecordSource Records() = 0;
    // The serial scheme of the controls (its series as the engineer named
    // it, empty for the job's name); a field that does not read throws
    // kit::ConvertError.
    virtual ledger::Scheme SavedScheme() = 0;
    // A loaded job's scheme into the controls.
    virtual void ApplyScheme(const ledger::Scheme& scheme) = 0;
};

}  // namespace app
