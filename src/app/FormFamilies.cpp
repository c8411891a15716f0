// The form's file, project and chip-selection commands: each handler
// forwards to its collaborator, and the collaborators ask the form for the
// steps that belong to other families (the lock, the busy channels, the
// job's names, the units' jobs).
#include "app/MainForm.h"

namespace app {

class MainForm::JobStepsOfForm final : public JobSteps {
public:
    explicit JobStepsOfForm(MainForm& form) : f_(form) {}

    bool RefusedWhileLocked(LockedAction action) override { return f_.RefusedWhileLocked(action); }
    bool RefusedWhileBusy() override { return f_.RefusedWhileBusy(); }
    void NoteUnitsJob() override { f_.NoteUnitsJob(); }
    bool ShowChipName() override { return f_.ShowChipName(); }

private:
    MainForm& f_;
};

void MainForm::MakeFamilies() {
    jobSteps_ = std::make_unique<JobStepsOfForm>(*this);
    chips_ = std::make_unique<ChipSelection>(
        ChipSelection::Parts{env_.ui, State, Controls.Chip, Controls.Menus, Warnings, FlashGrid, Log(), *jobSteps_});
}

void MainForm::DevButtonClick() { chips_->DevButtonClick(); }
void MainForm::MCUNameEditChange() { chips_->MCUNameEditChange(); }
void MainForm::ApplyChipSettings() { chips_->ApplyChipSettings(); }
void MainForm::ButtonOptClick() { chips_->ButtonOptClick(); }

}  // namespace app
