// The small handlers of the window: keys, the about box, the log's menu.
#include "app/MainForm.h"

namespace app {

// Only where the keys mean nothing else: typing Enter into a setting, or
// Space on a check box or a button, must never program chips as well.
bool MainForm::FormKeyPress(char key, const kit::FocusedControl& focus) {
    if (key != ' ' && key != '\r') return false;
    const bool autoButton = focus.Kind == kit::ControlKind::Button && focus.Name == Controls.Buttons.AutoSpdBtn.name();
    if (kit::UsesSpaceAndEnter(focus.Kind) && !autoButton) return false;
    AutoSpdBtnClick();
    return true;
}

void MainForm::About1Click() { env_.ui.showAbout(); }

void MainForm::ProductionStatistics1Click() {
    if (ShowStatistics) ShowStatistics();
}

void MainForm::ClearInformation1Click() { Controls.Log.InfoMemo.clear(); }

void MainForm::CopytoCli1Click() {
    if (!Controls.Log.InfoMemo.selectedText().empty()) env_.ui.setClipboardText(Controls.Log.InfoMemo.selectedText());
}

}  // namespace app
