// Handlers that keep the settings controls consistent with each other.
#include "app/MainForm.h"

namespace app {

void MainForm::WireSettingsHandlers() {
    ChkBoxAuto.onClick = [this] { ChkBoxAutoClick(); };
    CheckBoxSN.onClick = [this] { CheckBoxSNClick(); };
    ChkBoxSNDP.onClick = [this] { ChkBoxSNDPClick(); };
    CheckBoxCtrl.onClick = [this] { CheckBoxCtrlClick(); };
    RadioGroupIF.onClick = [this] { RadioGroupIFClick(); };
}

void MainForm::ChkBoxAutoClick() {
    SpinEditIn.setEnabled(ChkBoxAuto.checked());
    SpinEditOut.setEnabled(ChkBoxAuto.checked());
}

void MainForm::CheckBoxSNClick() {
    const bool on = CheckBoxSN.checked();
    for (kit::Control* c : std::initializer_list<kit::Control*>{&AddrEdit, &SNEdit1, &SNEdit2, &SNEdit3, &SNEdit4,
                                                                 &GainEdit, &SNOrderChk, &ChkBoxPCSN})
        c->setEnabled(on);
    if (!on) ChkBoxPCSN.setChecked(false);
    Config.SerialOn = on ? 0x0F : 0;
}

void MainForm::CheckBoxCtrlClick() {
    SpinEditNum.setEnabled(CheckBoxCtrl.checked());
    Config.LimitOn = CheckBoxCtrl.checked() ? 0x0F : 0;
}

void MainForm::RadioGroupIFClick() {
    const bool bsl = RadioGroupIF.itemIndex() == 1;
    LabelBDR.setVisible(bsl);
    ComBoxBDR.setVisible(bsl);
}

}  // namespace app
