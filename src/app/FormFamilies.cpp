// The form's file, project and chip-selection commands: each handler
// forwards to its collaborator, and the collaborators ask the form for the
// steps that belong to other families (the lock, the busy channels, the
// job's names, the units' jobs).
#include "app/MainForm.h"

namespace app {

// Lets ChipSelection, FileCommands and ProjectCommands call back into the form through the
// JobSteps interface without seeing MainForm. Each override forwards to the form's member of the
// same name, except SavedScheme, which adds a step of its own.
class MainForm::JobStepsOfForm final : public JobSteps {
public:
    explicit JobStepsOfForm(MainForm& form) : f_(form) {}

    bool RefusedWhileLocked(LockedAction action) override { return f_.RefusedWhileLocked(action); }
    bool RefusedWhileBusy() override { return f_.RefusedWhileBusy(); }
    void NoteUnitsJob() override { f_.NoteUnitsJob(); }
    bool ShowChipName() override { return f_.ShowChipName(); }
    void SetImageName(const std::string& name) override { f_.SetImageName(name); }
    void SetJobName(const std::string& name) override { f_.SetJobName(name); }
    void UpdateOptionSum() override { f_.UpdateOptionSum(); }
    void CollectConfig() override { f_.CollectConfig(); }
    protocol::RecordSource Records() override { return f_.Records(); }
    // Starts from CurrentScheme and then overwrites Series with the value held in SerialExtras. A
    // saved scheme therefore carries the series from SerialExtras, whatever CurrentScheme put in
    // that field.
    ledger::Scheme SavedScheme() override {
        ledger::Scheme scheme = f_.CurrentScheme();
        scheme.Series = f_.SerialExtras.Series;
        return scheme;
    }
    void ApplyScheme(const ledger::Scheme& scheme) override { f_.ApplyScheme(scheme); }

private:
    // Held by reference: the form owns this object through jobSteps_, so the form must outlive it.
    MainForm& f_;
};

// The order matters. jobSteps_ must exist before the three collaborators, because each takes
// *jobSteps_. chips_ must exist before projects_, because ProjectCommands::Parts takes *chips_.
void MainForm::MakeFamilies() {
    jobSteps_ = std::make_unique<JobStepsOfForm>(*this);
    chips_ = std::make_unique<ChipSelection>(
        ChipSelection::Parts{env_.ui, State, Controls.Chip, Controls.Menus, Warnings, FlashGrid, Log(), *jobSteps_});
    // LastFileError is passed by reference, so a file fault that FileCommands records shows up in
    // the form's own member. Both grids go in, FlashGrid first and then DataGrid, matching the
    // order of FileCommands::Parts.
    files_ = std::make_unique<FileCommands>(FileCommands::Parts{env_.ui, State, env_.clock, Controls.Status,
                                                                Controls.Views, Warnings, FlashGrid, DataGrid, Log(),
                                                                LastFileError, *jobSteps_});
    projects_ = std::make_unique<ProjectCommands>(ProjectCommands::Parts{
        env_.ui, State, channels_, env_.clock, Controls.Chip, Controls.SerialNumbers, Controls.Limits, Controls.Outputs,
        Controls.Status, Controls.Views, Warnings, FlashGrid, DataGrid, Log(), *chips_, RandomByte, SerialDisplayFlags,
        ProjectReservedWord, *jobSteps_});
}

// MakeFamilies must have run before any of these handlers, since each one dereferences chips_,
// files_ or projects_.
void MainForm::DevButtonClick() { chips_->DevButtonClick(); }
void MainForm::MCUNameEditChange() { chips_->MCUNameEditChange(); }
void MainForm::ApplyChipSettings() { chips_->ApplyChipSettings(); }
void MainForm::ButtonOptClick() { chips_->ButtonOptClick(); }

void MainForm::FileOpenBtnClick() { files_->FileOpenBtnClick(); }
void MainForm::SpdBtnLoadMoreClick() { files_->SpdBtnLoadMoreClick(); }
// Returns the collaborator's result unchanged, so callers of the form see whether the load
// succeeded.
bool MainForm::LoadObjectFile(const std::string& path, ObjectLoad mode) { return files_->LoadObjectFile(path, mode); }
void MainForm::TakeF460Protection() { files_->TakeF460Protection(); }
void MainForm::LoadOptionByteFile1Click() { files_->LoadOptionByteFile1Click(); }
bool MainForm::LoadOptionByteFile(const std::string& path) { return files_->LoadOptionByteFile(path); }
void MainForm::SaveOptionByte1Click() { files_->SaveOptionByte1Click(); }
void MainForm::FileSaveBtnClick() { files_->FileSaveBtnClick(); }
void MainForm::SaveFlashImage(const std::string& path, int filterIndex) { files_->SaveFlashImage(path, filterIndex); }
void MainForm::LoadOTPDataFile1Click() { files_->LoadOTPDataFile1Click(); }
void MainForm::SaveOTPDatatoFile1Click() { files_->SaveOTPDatatoFile1Click(); }

void MainForm::SavetoProjectFile1Click() { projects_->SavetoProjectFile1Click(); }
void MainForm::SpdBtnLdPrjClick() { projects_->SpdBtnLdPrjClick(); }
// The uint8_t result from ProjectCommands passes straight through to the caller.
uint8_t MainForm::LoadProjectFile(const std::string& path) { return projects_->LoadProjectFile(path); }
bool MainForm::SaveProjectFile(const std::string& path) { return projects_->SaveProjectFile(path); }
void MainForm::ApplyProjectConfig(const records::ConfigBlock& block) { projects_->ApplyProjectConfig(block); }
// The config block and the data span are handed on as they are; the span's storage must stay alive
// for the length of the call.
void MainForm::ApplyProjectBuffers(const records::ConfigBlock& block, std::span<const uint8_t> data) {
    projects_->ApplyProjectBuffers(block, data);
}
void MainForm::ShowProjectSettings() { projects_->ShowProjectSettings(); }
std::vector<uint8_t> MainForm::StageDataMemory() const { return projects_->StageDataMemory(); }

}  // namespace app
