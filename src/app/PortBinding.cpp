// Port discovery and the binding of the found ports to channels 1..4.
#include "app/MainForm.h"

namespace app {

void MainForm::ScanPorts() {}

void MainForm::FreshBtnClick() {}

void MainForm::BitBtnFindDevClick() {}

}  // namespace app
