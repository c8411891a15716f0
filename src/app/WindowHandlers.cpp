// The small handlers of the window: keys, the about box, the log's menu.
#include "app/MainForm.h"

namespace app {

void MainForm::FormKeyPress(char key) {
    if (key == ' ' || key == '\r') AutoSpdBtnClick();
}

void MainForm::About1Click() { env_.ui.showAbout(); }

void MainForm::ProductionStatistics1Click() {
    if (ShowStatistics) ShowStatistics();
}

void MainForm::ClearInformation1Click() { InfoMemo.clear(); }

void MainForm::CopytoCli1Click() {
    if (!InfoMemo.selectedText().empty()) env_.ui.setClipboardText(InfoMemo.selectedText());
}

}  // namespace app
