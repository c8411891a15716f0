#include "gui/ChipDialogs.h"

#include "gui/QtUi.h"
#include "kit/Guard.h"

namespace gui {

void RegisterChipDialogs(QtUi& ui) {
    // The dialogs' handlers run inside the nested loop of a modal window,
    // where no handler of the main window catches what they throw.
    Invoker guarded = [&ui](const std::function<void()>& handler) { kit::Guard(ui).run(handler); };
    ui.registerDialog("THC32xChipSelFm", [guarded](kit::DialogModel& dialog, QWidget* parent) {
        auto* model = dynamic_cast<app::THC32xChipSelFm*>(&dialog);
        return model ? ShowChipSelection(*model, guarded, parent) : kit::ModalResult::Cancel;
    });
    ui.registerDialog("THC32xOptSetFrm", [guarded](kit::DialogModel& dialog, QWidget* parent) {
        auto* model = dynamic_cast<app::THC32xOptSetFrm*>(&dialog);
        return model ? ShowProtection(*model, guarded, parent) : kit::ModalResult::Cancel;
    });
}

}  // namespace gui
