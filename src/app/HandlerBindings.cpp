// Which handler each control runs: every binding of the window is made
// here. Controls of the window that are not named here have no handler yet
// (tests/app/HandlerBindingTest.cpp keeps the list).
#include "app/MainForm.h"

namespace app {

// Every lambda captures this, so the connections gathered into handlers_ must not outlive the
// form. Each call makes a fresh set of connections, so this belongs in the form's setup and should
// run only once.
void MainForm::BindHandlers() {
    // window and log
    handlers_ += Controls.Buttons.SpdBtnExit.clicked.connect([this] { SpdBtnExitClick(); });
    // The Exit menu entry and the exit button share one handler, so the two ways of closing behave
    // alike.
    handlers_ += Controls.Menus.Exit1.clicked.connect([this] { SpdBtnExitClick(); });
    handlers_ += Controls.Menus.About1.clicked.connect([this] { About1Click(); });
    handlers_ += Controls.Menus.ProductionStatistics1.clicked.connect([this] { ProductionStatistics1Click(); });
    handlers_ += Controls.Menus.ResetLimitCount1.clicked.connect([this] { ResetLimitCount1Click(); });
    handlers_ += Controls.Menus.UnlockStation1.clicked.connect([this] { UnlockStation1Click(); });
    handlers_ += Controls.Menus.SetEngineerPassword1.clicked.connect([this] { SetEngineerPassword1Click(); });
    handlers_ += Controls.Menus.ClearInformation1.clicked.connect([this] { ClearInformation1Click(); });
    handlers_ += Controls.Menus.CopytoCli1.clicked.connect([this] { CopytoCli1Click(); });

    // operator commands
    handlers_ += Controls.Buttons.SpdBtnDownLoad.clicked.connect([this] { SpdBtnDownLoadClick(); });
    // Each operator command has a button and a menu entry bound to the same handler. Both routes
    // reach RunCommand and pass the same preconditions, the lock check and the records check. The
    // CommandResult the handler returns is dropped by the lambda.
    handlers_ += Controls.Menus.Download1.clicked.connect([this] { SpdBtnDownLoadClick(); });
    handlers_ += Controls.Buttons.AutoSpdBtn.clicked.connect([this] { AutoSpdBtnClick(); });
    handlers_ += Controls.Menus.AutoProgram1.clicked.connect([this] { AutoSpdBtnClick(); });
    handlers_ += Controls.Buttons.SpdBtnBlankChk.clicked.connect([this] { SpdBtnBlankChkClick(); });
    handlers_ += Controls.Menus.BlankCheck1.clicked.connect([this] { SpdBtnBlankChkClick(); });
    handlers_ += Controls.Buttons.SpdBtnErase.clicked.connect([this] { SpdBtnEraseClick(); });
    handlers_ += Controls.Menus.EraseChip1.clicked.connect([this] { SpdBtnEraseClick(); });
    handlers_ += Controls.Buttons.SpdBtnProg.clicked.connect([this] { SpdBtnProgClick(); });
    handlers_ += Controls.Menus.Programming1.clicked.connect([this] { SpdBtnProgClick(); });
    handlers_ += Controls.Buttons.SpdBtnVerify.clicked.connect([this] { SpdBtnVerifyClick(); });
    handlers_ += Controls.Menus.Verification1.clicked.connect([this] { SpdBtnVerifyClick(); });
    handlers_ += Controls.Buttons.SpdBtnWrtOPB.clicked.connect([this] { SpdBtnWrtOPBClick(); });
    handlers_ += Controls.Menus.WriteOptionByte1.clicked.connect([this] { SpdBtnWrtOPBClick(); });
    handlers_ += Controls.Menus.ReadOptionByte1.clicked.connect([this] { ReadOptionByte1Click(); });
    // The menu entry WriteOTPMemory1 runs WriteOTPDataMemory1Click; the names differ on purpose.
    handlers_ += Controls.Menus.WriteOTPMemory1.clicked.connect([this] { WriteOTPDataMemory1Click(); });
    handlers_ += Controls.Menus.RestProgrammer1.clicked.connect([this] { RestProgrammer1Click(); });
    handlers_ += Controls.Menus.ProductionView1.clicked.connect([this] { ProductionView1Click(); });
    handlers_ += Controls.Menus.Stop1.clicked.connect([this] { Stop1Click(); });

    // chip selection and protection
    handlers_ += Controls.Chip.DevButton.clicked.connect([this] { DevButtonClick(); });
    // Bound to textChanged, so MCUNameEditChange runs on every edit of the name, not only once the
    // typing ends.
    handlers_ += Controls.Chip.MCUNameEdit.textChanged.connect([this] { MCUNameEditChange(); });
    handlers_ += Controls.Chip.ButtonOpt.clicked.connect([this] { ButtonOptClick(); });

    // object files
    handlers_ += Controls.Buttons.SpdBtnOpen.clicked.connect([this] { FileOpenBtnClick(); });
    // The open button and the LoadObjectFile1 menu entry load the same way. SpdBtnLoadMore, on the
    // next line, has only a button.
    handlers_ += Controls.Menus.LoadObjectFile1.clicked.connect([this] { FileOpenBtnClick(); });
    handlers_ += Controls.Buttons.SpdBtnLoadMore.clicked.connect([this] { SpdBtnLoadMoreClick(); });
    handlers_ += Controls.Menus.SaveMemorytoFile1.clicked.connect([this] { FileSaveBtnClick(); });
    handlers_ += Controls.Menus.LoadOptionByteFile1.clicked.connect([this] { LoadOptionByteFile1Click(); });
    handlers_ += Controls.Menus.SaveOptionByte1.clicked.connect([this] { SaveOptionByte1Click(); });
    handlers_ += Controls.Menus.LoadOTPDataFile1.clicked.connect([this] { LoadOTPDataFile1Click(); });
    // LoadOTPDataFile1 and LoadOTPData1 are two menu entries bound to the same OTP load.
    handlers_ += Controls.Menus.LoadOTPData1.clicked.connect([this] { LoadOTPDataFile1Click(); });
    handlers_ += Controls.Menus.SaveOTPDatatoFile1.clicked.connect([this] { SaveOTPDatatoFile1Click(); });

    // project files
    handlers_ += Controls.Menus.SavetoProjectFile1.clicked.connect([this] { SavetoProjectFile1Click(); });
    handlers_ += Controls.Buttons.SpdBtnLdPrj.clicked.connect([this] { SpdBtnLdPrjClick(); });
    // Project loading is reached from both a button and a menu entry. Project saving, above, has
    // only the menu entry.
    handlers_ += Controls.Menus.LoadFromProjectFile1.clicked.connect([this] { SpdBtnLdPrjClick(); });

    // port discovery
    handlers_ += Controls.Ports.FreshBtn.clicked.connect([this] { FreshBtnClick(); });
    handlers_ += Controls.Ports.BitBtnFindDev.clicked.connect([this] { BitBtnFindDevClick(); });

    // settings that keep each other consistent
    handlers_ += Controls.Limits.ChkBoxAuto.clicked.connect([this] { ChkBoxAutoClick(); });
    handlers_ += Controls.SerialNumbers.CheckBoxSN.clicked.connect([this] { CheckBoxSNClick(); });
    handlers_ += Controls.SerialNumbers.ChkBoxSNDP.clicked.connect([this] { ChkBoxSNDPClick(); });
    handlers_ += Controls.Limits.CheckBoxCtrl.clicked.connect([this] { CheckBoxCtrlClick(); });
    handlers_ += Controls.Chip.RadioGroupIF.clicked.connect([this] { RadioGroupIFClick(); });

    // read-back and the units' firmware
    handlers_ += Controls.Menus.ReadChipMemory1.clicked.connect([this] { ReadChipMemory1Click(); });
    // The ReadChipID1 entry runs ReadVA32xxChipID1Click, which issues CommandId::ReadChipId.
    handlers_ += Controls.Menus.ReadChipID1.clicked.connect([this] { ReadVA32xxChipID1Click(); });
    handlers_ += Controls.Menus.ReadAddress1.clicked.connect([this] { ReadAddress1Click(); });
    handlers_ += Controls.Menus.ReadOTPMemory1.clicked.connect([this] { ReadOTPMemory1Click(); });
    handlers_ += Controls.Menus.DoFirmwareUpgrade1.clicked.connect([this] { DoFirmwareUpgrade1Click(); });

    // ShowOptionByte1 does nothing, by design.
}

// Only channels that have a port when this runs get receive handlers. A channel whose Port() is
// null is skipped and stays unbound until this is called again.
void MainForm::BindPortEvents() {
    for (protocol::Channel& ch : channels_) {
        serial::Port* port = ch.Port();
        if (!port) continue;
        // The channel number is captured by value instead of a reference to the channel. Each
        // event handler therefore receives only the number and must look the channel up itself.
        const protocol::ChannelNumber n = ch.Number;
        // The received bytes and their count go straight to PortCommReceiveData, with no copy made
        // here.
        port->OnReceiveData = [this, n](const uint8_t* data, uint16_t length) { PortCommReceiveData(n, data, length); };
        port->OnReceiveError = [this, n](uint32_t mask) { PortCommReceiveError(n, mask); };
        port->OnRequestHangup = [this, n] { PortCommRequestHangup(n); };
    }
}

}  // namespace app
