// Handlers that keep the settings controls consistent with each other.
#include "app/MainForm.h"

namespace app {

void MainForm::ChkBoxAutoClick() {
    SpinEditIn.setEnabled(ChkBoxAuto.checked());
    SpinEditOut.setEnabled(ChkBoxAuto.checked());
}

void MainForm::CheckBoxSNClick() {
    const bool on = CheckBoxSN.checked();
    for (kit::Control* c : std::initializer_list<kit::Control*>{&AddrEdit, &GainEdit, &SNOrderChk, &ChkBoxPCSN})
        c->setEnabled(on);
    for (protocol::Channel& ch : channels_) SerialEdit(ch.Number).setEnabled(on);
    if (!on) ChkBoxPCSN.setChecked(false);
    State.Config.SerialOn = on ? protocol::kSettingOn : protocol::kSettingOff;
}

void MainForm::CheckBoxCtrlClick() {
    SpinEditNum.setEnabled(CheckBoxCtrl.checked());
    State.Config.LimitOn = CheckBoxCtrl.checked() ? protocol::kSettingOn : protocol::kSettingOff;
}

void MainForm::RadioGroupIFClick() {
    const bool bsl = RadioGroupIF.itemIndex() == 1;
    LabelBDR.setVisible(bsl);
    ComBoxBDR.setVisible(bsl);
}

}  // namespace app
