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
    ProductionStatistics1.onClick = [this] { ProductionStatistics1Click(); };
    ClearInformation1.onClick = [this] { ClearInformation1Click(); };
    CopytoCli1.onClick = [this] { CopytoCli1Click(); };

    // operator commands
    SpdBtnDownLoad.onClick = [this] { SpdBtnDownLoadClick(); };
    Download1.onClick = [this] { SpdBtnDownLoadClick(); };
    AutoSpdBtn.onClick = [this] { AutoSpdBtnClick(); };
    AutoProgram1.onClick = [this] { AutoSpdBtnClick(); };
    SpdBtnBlankChk.onClick = [this] { SpdBtnBlankChkClick(); };
    BlankCheck1.onClick = [this] { SpdBtnBlankChkClick(); };
    SpdBtnErase.onClick = [this] { SpdBtnEraseClick(); };
    EraseChip1.onClick = [this] { SpdBtnEraseClick(); };
    SpdBtnProg.onClick = [this] { SpdBtnProgClick(); };
    Programming1.onClick = [this] { SpdBtnProgClick(); };
    SpdBtnVerify.onClick = [this] { SpdBtnVerifyClick(); };
    Verification1.onClick = [this] { SpdBtnVerifyClick(); };
    SpdBtnWrtOPB.onClick = [this] { SpdBtnWrtOPBClick(); };
    WriteOptionByte1.onClick = [this] { SpdBtnWrtOPBClick(); };
    ReadOptionByte1.onClick = [this] { ReadOptionByte1Click(); };
    WriteOTPMemory1.onClick = [this] { WriteOTPDataMemory1Click(); };
    RestProgrammer1.onClick = [this] { RestProgrammer1Click(); };

    // chip selection and protection
    DevButton.onClick = [this] { DevButtonClick(); };
    MCUNameEdit.onChange = [this] { MCUNameEditChange(); };
    ButtonOpt.onClick = [this] { ButtonOptClick(); };
    ChipSelFm.onCommit = [this](const chips::ChipCommit& commit) { StoreChipCommit(commit); };

    // object files
    SpdBtnOpen.onClick = [this] { FileOpenBtnClick(); };
    LoadObjectFile1.onClick = [this] { FileOpenBtnClick(); };
    SpdBtnLoadMore.onClick = [this] { SpdBtnLoadMoreClick(); };
    SaveMemorytoFile1.onClick = [this] { FileSaveBtnClick(); };
    LoadOptionByteFile1.onClick = [this] { LoadOptionByteFile1Click(); };
    SaveOptionByte1.onClick = [this] { SaveOptionByte1Click(); };
    LoadOTPDataFile1.onClick = [this] { LoadOTPDataFile1Click(); };
    LoadOTPData1.onClick = [this] { LoadOTPDataFile1Click(); };
    SaveOTPDatatoFile1.onClick = [this] { SaveOTPDatatoFile1Click(); };

    // project files
    SavetoProjectFile1.onClick = [this] { SavetoProjectFile1Click(); };
    SpdBtnLdPrj.onClick = [this] { SpdBtnLdPrjClick(); };
    LoadFromProjectFile1.onClick = [this] { SpdBtnLdPrjClick(); };

    // port discovery
    FreshBtn.onClick = [this] { FreshBtnClick(); };
    BitBtnFindDev.onClick = [this] { BitBtnFindDevClick(); };

    // settings that keep each other consistent
    ChkBoxAuto.onClick = [this] { ChkBoxAutoClick(); };
    CheckBoxSN.onClick = [this] { CheckBoxSNClick(); };
    ChkBoxSNDP.onClick = [this] { ChkBoxSNDPClick(); };
    CheckBoxCtrl.onClick = [this] { CheckBoxCtrlClick(); };
    RadioGroupIF.onClick = [this] { RadioGroupIFClick(); };

    // read-back and the units' firmware
    ReadChipMemory1.onClick = [this] { ReadChipMemory1Click(); };
    ReadChipID1.onClick = [this] { ReadVA32xxChipID1Click(); };
    ReadAddress1.onClick = [this] { ReadAddress1Click(); };
    ReadOTPMemory1.onClick = [this] { ReadOTPMemory1Click(); };
    DoFirmwareUpgrade1.onClick = [this] { DoFirmwareUpgrade1Click(); };

    // ShowOptionByte1 does nothing, by design.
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
