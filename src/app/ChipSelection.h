#pragma once
// Choosing the chip type and, for the HC32F46x series, its protection: the
// two dialogs, the choice stored into the state and the chip group's
// controls set for it. The dialogs' rules and every value a choice implies
// come from chips/.
#include "app/ChipSelectionForm.h"
#include "app/HexGridView.h"
#include "app/JobSteps.h"
#include "app/JobWarnings.h"
#include "app/MainWindowControls.h"
#include "app/ProtectionForm.h"
#include "image/InfoLog.h"
#include "kit/Ui.h"
#include "protocol/SharedState.h"

namespace app {

class ChipSelection {
public:
    struct Parts {
        kit::Ui& ui;
        protocol::SharedState& state;
        ChipGroupControls& chip;
        MenuControls& menus;
        JobWarnings& warnings;
        HexGridView& flashGrid;
        image::InfoLog log;
        JobSteps& steps;
    };
    explicit ChipSelection(Parts parts);
    ChipSelection(const ChipSelection&) = delete;
    ChipSelection& operator=(const ChipSelection&) = delete;

    // "DevButton": the chip selection dialog; a new name re-derives the chip.
    void DevButtonClick();
    // The chip name shown has changed: the chip's settings derived afresh.
    void MCUNameEditChange();
    void ApplyChipSettings();
    // "ButtonOpt": the protection dialog of the HC32F46x series.
    void ButtonOptClick();

    THC32xChipSelFm ChipSelFm;
    THC32xOptSetFrm OptSetFrm;

private:
    void StoreChipCommit(const chips::ChipCommit& commit);

    Parts p_;
};

}  // namespace app
