// Which handler each control runs: every binding of the window is made
// here. Controls of the window that are not named here have no handler yet
// (tests/app/HandlerBindingTest.cpp keeps the list).
#include "app/MainForm.h"

namespace app {

void MainForm::BindHandlers() {
    // window and log
    SpdBtnExit.onClick = [this] { SpdBtnExitClick(); };
    Exit1.onClick = [this] { SpdBtnExitClick(); };
    About1.onClick = [this] { About1Click(); };
    ClearInformation1.onClick = [this] { ClearInformation1Click(); };
    CopytoCli1.onClick = [this] { CopytoCli1Click(); };

    // operator commands
    AutoSpdBtn.onClick = [this] { AutoSpdBtnClick(); };
    AutoProgram1.onClick = [this] { AutoSpdBtnClick(); };

    // port discovery
    FreshBtn.onClick = [this] { FreshBtnClick(); };
    BitBtnFindDev.onClick = [this] { BitBtnFindDevClick(); };

    // settings that keep each other consistent
    ChkBoxAuto.onClick = [this] { ChkBoxAutoClick(); };
    CheckBoxSN.onClick = [this] { CheckBoxSNClick(); };
    ChkBoxSNDP.onClick = [this] { ChkBoxSNDPClick(); };
    CheckBoxCtrl.onClick = [this] { CheckBoxCtrlClick(); };
    RadioGroupIF.onClick = [this] { RadioGroupIFClick(); };
}

void MainForm::BindPortEvents() {
    for (protocol::Channel& ch : channels_) {
        serial::Port* port = ch.Port();
        if (!port) continue;
        const protocol::ChannelNumber n = ch.Number;
        port->OnReceiveData = [this, n](const uint8_t* data, uint16_t length) { PortCommReceiveData(n, data, length); };
        port->OnReceiveError = [this, n](uint32_t mask) { PortCommReceiveError(n, mask); };
        port->OnRequestHangup = [this, n] { PortCommRequestHangup(n); };
    }
}

}  // namespace app
