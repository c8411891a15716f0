// Which handler each control runs: every binding of the window is made
// here. Controls of the window that are not named here have no handler yet
// (tests/app/HandlerBindingTest.cpp keeps the list).
#include "app/MainForm.h"

namespace app {

void MainForm::BindHandlers() {
    // window and log
    handlers_ += SpdBtnExit.clicked.connect([this] { SpdBtnExitClick(); });
    handlers_ += Exit1.clicked.connect([this] { SpdBtnExitClick(); });
    handlers_ += About1.clicked.connect([this] { About1Click(); });
    handlers_ += ProductionStatistics1.clicked.connect([this] { ProductionStatistics1Click(); });
    handlers_ += ClearInformation1.clicked.connect([this] { ClearInformation1Click(); });
    handlers_ += CopytoCli1.clicked.connect([this] { CopytoCli1Click(); });

    // operator commands
    handlers_ += SpdBtnDownLoad.clicked.connect([this] { SpdBtnDownLoadClick(); });
    handlers_ += Download1.clicked.connect([this] { SpdBtnDownLoadClick(); });
    handlers_ += AutoSpdBtn.clicked.connect([this] { AutoSpdBtnClick(); });
    handlers_ += AutoProgram1.clicked.connect([this] { AutoSpdBtnClick(); });
    handlers_ += SpdBtnBlankChk.clicked.connect([this] { SpdBtnBlankChkClick(); });
    handlers_ += BlankCheck1.clicked.connect([this] { SpdBtnBlankChkClick(); });
    handlers_ += SpdBtnErase.clicked.connect([this] { SpdBtnEraseClick(); });
    handlers_ += EraseChip1.clicked.connect([this] { SpdBtnEraseClick(); });
    handlers_ += SpdBtnProg.clicked.connect([this] { SpdBtnProgClick(); });
    handlers_ += Programming1.clicked.connect([this] { SpdBtnProgClick(); });
    handlers_ += SpdBtnVerify.clicked.connect([this] { SpdBtnVerifyClick(); });
    handlers_ += Verification1.clicked.connect([this] { SpdBtnVerifyClick(); });
    handlers_ += SpdBtnWrtOPB.clicked.connect([this] { SpdBtnWrtOPBClick(); });
    handlers_ += WriteOptionByte1.clicked.connect([this] { SpdBtnWrtOPBClick(); });
    handlers_ += ReadOptionByte1.clicked.connect([this] { ReadOptionByte1Click(); });
    handlers_ += WriteOTPMemory1.clicked.connect([this] { WriteOTPDataMemory1Click(); });
    handlers_ += RestProgrammer1.clicked.connect([this] { RestProgrammer1Click(); });

    // chip selection and protection
    handlers_ += DevButton.clicked.connect([this] { DevButtonClick(); });
    handlers_ += MCUNameEdit.textChanged.connect([this] { MCUNameEditChange(); });
    handlers_ += ButtonOpt.clicked.connect([this] { ButtonOptClick(); });
    ChipSelFm.onCommit = [this](const chips::ChipCommit& commit) { StoreChipCommit(commit); };

    // object files
    handlers_ += SpdBtnOpen.clicked.connect([this] { FileOpenBtnClick(); });
    handlers_ += LoadObjectFile1.clicked.connect([this] { FileOpenBtnClick(); });
    handlers_ += SpdBtnLoadMore.clicked.connect([this] { SpdBtnLoadMoreClick(); });
    handlers_ += SaveMemorytoFile1.clicked.connect([this] { FileSaveBtnClick(); });
    handlers_ += LoadOptionByteFile1.clicked.connect([this] { LoadOptionByteFile1Click(); });
    handlers_ += SaveOptionByte1.clicked.connect([this] { SaveOptionByte1Click(); });
    handlers_ += LoadOTPDataFile1.clicked.connect([this] { LoadOTPDataFile1Click(); });
    handlers_ += LoadOTPData1.clicked.connect([this] { LoadOTPDataFile1Click(); });
    handlers_ += SaveOTPDatatoFile1.clicked.connect([this] { SaveOTPDatatoFile1Click(); });

    // project files
    handlers_ += SavetoProjectFile1.clicked.connect([this] { SavetoProjectFile1Click(); });
    handlers_ += SpdBtnLdPrj.clicked.connect([this] { SpdBtnLdPrjClick(); });
    handlers_ += LoadFromProjectFile1.clicked.connect([this] { SpdBtnLdPrjClick(); });

    // port discovery
    handlers_ += FreshBtn.clicked.connect([this] { FreshBtnClick(); });
    handlers_ += BitBtnFindDev.clicked.connect([this] { BitBtnFindDevClick(); });

    // settings that keep each other consistent
    handlers_ += ChkBoxAuto.clicked.connect([this] { ChkBoxAutoClick(); });
    handlers_ += CheckBoxSN.clicked.connect([this] { CheckBoxSNClick(); });
    handlers_ += ChkBoxSNDP.clicked.connect([this] { ChkBoxSNDPClick(); });
    handlers_ += CheckBoxCtrl.clicked.connect([this] { CheckBoxCtrlClick(); });
    handlers_ += RadioGroupIF.clicked.connect([this] { RadioGroupIFClick(); });

    // read-back and the units' firmware
    handlers_ += ReadChipMemory1.clicked.connect([this] { ReadChipMemory1Click(); });
    handlers_ += ReadChipID1.clicked.connect([this] { ReadVA32xxChipID1Click(); });
    handlers_ += ReadAddress1.clicked.connect([this] { ReadAddress1Click(); });
    handlers_ += ReadOTPMemory1.clicked.connect([this] { ReadOTPMemory1Click(); });
    handlers_ += DoFirmwareUpgrade1.clicked.connect([this] { DoFirmwareUpgrade1Click(); });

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
