// Handlers that keep the settings controls consistent with each other.
#include "app/MainForm.h"

namespace app {

// ChkBoxAuto only enables or disables the two spin edits; unlike the other handlers, it stores
// nothing in State.Config.
void MainForm::ChkBoxAutoClick() {
    Controls.Limits.SpinEditIn.setEnabled(Controls.Limits.ChkBoxAuto.checked());
    Controls.Limits.SpinEditOut.setEnabled(Controls.Limits.ChkBoxAuto.checked());
}

// One checkbox state drives the four serial-number controls and each channel's serial edit.
void MainForm::CheckBoxSNClick() {
    const bool on = Controls.SerialNumbers.CheckBoxSN.checked();
    for (kit::Control* c :
         std::initializer_list<kit::Control*>{&Controls.SerialNumbers.AddrEdit, &Controls.SerialNumbers.GainEdit,
                                              &Controls.SerialNumbers.SNOrderChk, &Controls.SerialNumbers.ChkBoxPCSN})
        c->setEnabled(on);
    for (protocol::Channel& ch : channels_) SerialEdit(ch.Number).setEnabled(on);
    // Turning numbering off also unchecks ChkBoxPCSN, so that box is never left checked while it
    // is disabled.
    if (!on) Controls.SerialNumbers.ChkBoxPCSN.setChecked(false);
    State.Config.SerialOn = on ? protocol::kSettingOn : protocol::kSettingOff;
}

void MainForm::CheckBoxCtrlClick() {
    Controls.Limits.SpinEditNum.setEnabled(Controls.Limits.CheckBoxCtrl.checked());
    // LimitOn follows the checkbox as kSettingOn or kSettingOff.
    State.Config.LimitOn = Controls.Limits.CheckBoxCtrl.checked() ? protocol::kSettingOn : protocol::kSettingOff;
}

void MainForm::RadioGroupIFClick() {
    // Item index 1 shows the baud-rate label and combo box; any other index hides them.
    const bool bsl = Controls.Chip.RadioGroupIF.itemIndex() == 1;
    Controls.Chip.LabelBDR.setVisible(bsl);
    Controls.Chip.ComBoxBDR.setVisible(bsl);
}

}  // namespace app
