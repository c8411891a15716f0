// Chip records that cannot be written: the warning line while they wait,
// and the refusal of the commands that make chips (records/stopWhenUnwritable).
#include "app/MainForm.h"

namespace app {

namespace {

// The commands whose chips (or, after a download, the units' own chips)
// become records.
bool MakesChips(CommandId id) {
    switch (id) {
        case CommandId::Download:
        case CommandId::AutoProgram:
        case CommandId::BlankCheck:
        case CommandId::Erase:
        case CommandId::Program:
        case CommandId::Verify:
        case CommandId::WriteOptionBytes: return true;
        case CommandId::ReadOptionBytes:
        case CommandId::WriteOtp:
        case CommandId::RestartUnits:
        case CommandId::ReadChipMemory:
        case CommandId::ReadChipId:
        case CommandId::ReadAddress:
        case CommandId::ReadOtp:
        case CommandId::FirmwareUpgrade: return false;
    }
    return false;
}

std::string WaitingText(size_t waiting) {
    return "Chip records cannot be written: records waiting: " + std::to_string(waiting);
}

}  // namespace

std::optional<NotStarted> MainForm::RecordsRefusal(CommandId id) {
    const size_t waiting = ChipRecords.Waiting();
    if (!waiting || !MakesChips(id) || !env_.settings.Bool(kStopWhenUnwritableKey)) return std::nullopt;
    const std::string text = WaitingText(waiting) +
                             ". No new chips are started until they can be written (check the disk and the "
                             "records folder " +
                             ChipRecords.Folder() + ")";
    AppendInfo(text);
    Ui().showError(text);
    return NotStarted::RecordsWaiting;
}

void MainForm::RecordsWaitingChanged(size_t waiting) {
    Warnings.Set(WarningSource::RecordsWaiting, waiting ? WaitingText(waiting) : std::string());
}

}  // namespace app
