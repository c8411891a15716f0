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

    // chip selection and protection
    DevButton.onClick = [this] { DevButtonClick(); };
    MCUNameEdit.onChange = [this] { MCUNameEditChange(); };
    ButtonOpt.onClick = [this] { ButtonOptClick(); };
    ChipSelFm.onCommit = [this](const chips::ChipCommit& commit) { StoreChipCommit(commit); };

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

    // Not yet bound, each waiting for its handler:
    // SpdBtnOpen, LoadObjectFile1: FileOpenBtnClick, loading an object file into the image.
    // SpdBtnLoadMore: SpdBtnLoadMoreClick, adding another object file to the image.
    // SpdBtnDownLoad, Download1: SpdBtnDownLoadClick, RAM code, configuration and image to the units.
    // SpdBtnBlankChk, BlankCheck1: SpdBtnBlankChkClick, blank check on every online, idle channel.
    // SpdBtnErase, EraseChip1: SpdBtnEraseClick, erase on every online, idle channel.
    // SpdBtnProg, Programming1: SpdBtnProgClick, programming on every online, idle channel.
    // SpdBtnVerify, Verification1: SpdBtnVerifyClick, verify on every online, idle channel.
    // SpdBtnWrtOPB, WriteOptionByte1: SpdBtnWrtOPBClick, writing the option bytes.
    // ReadOptionByte1: ReadOptionByte1Click, reading the option bytes back.
    // WriteOTPMemory1: WriteOTPDataMemory1Click, writing the OTP data.
    // RestProgrammer1: RestProgrammer1Click, the restart command to every online, idle unit.
    // SaveMemorytoFile1: FileSaveBtnClick, saving the image as HEX, S-record or binary.
    // LoadOptionByteFile1, SaveOptionByte1: loading and saving the option bytes.
    // LoadOTPDataFile1, LoadOTPData1, SaveOTPDatatoFile1: loading and saving the OTP data.
    // ReadVA32xxChipID1, ReadChipMemory1, ReadOTPMemory1, ReadAddress1: the read-back commands.
    // DoFirmwareUpgrade1: DoFirmwareUpgrade1Click, upgrading every unit's firmware.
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
