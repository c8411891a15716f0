#pragma once
// The main window as a model: every control by its name, the four channel
// slots and the window's handlers. The Qt view builds widgets from it; tests
// drive it directly.
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "app/Channel.h"
#include "app/ConfigRecords.h"
#include "app/ConfigState.h"
#include "image/ImageBuffers.h"
#include "kit/Clock.h"
#include "kit/Controls.h"
#include "kit/EventQueue.h"
#include "kit/Guard.h"
#include "kit/Ui.h"
#include "protocol/MessageLog.h"
#include "serial/Port.h"

namespace app {

inline constexpr const char* kMainCaption = "Rombex200ZOZ Programmer Wizard";
inline constexpr const char* kFirmwareFileName = "RombexZOZ.RFW";
inline constexpr const char* kPortListPrompt = "请选择通讯口......";

// What the form needs from the world around it.
struct MainFormEnv {
    kit::Ui& ui;
    kit::EventQueue& events;
    const kit::Clock& clock;
    // Folder of the executable, with a trailing separator.
    std::string programFolder;
    // Makes the port component of a channel (1..4); empty: the programmer
    // ports PortComm1..4 on real serial devices.
    std::function<std::unique_ptr<serial::Port>(int channel)> makePort;
    // A glob of port paths that replaces the scanned candidates (--ports,
    // ROMBEX_PORTS); empty: the machine's USB serial ports.
    std::string portPattern;
};

class MainForm {
public:
    explicit MainForm(MainFormEnv env);
    ~MainForm();
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    // ---- entry points the view (or a test loop) calls ----
    // Runs a handler through the central guard.
    void Invoke(const std::function<void()>& handler) { guard_.run(handler); }
    // Runs every posted event (port notifications) on the calling UI thread.
    void ProcessEvents();
    // The 10 ms timer tick.
    void Timer1Timer();

    // ---- window handlers ----
    void FormShow();
    void FormClose();
    void FormKeyPress(char key);
    void About1Click();
    void ClearInformation1Click();
    void CopytoCli1Click();
    void SpdBtnExitClick();
    void AutoSpdBtnClick();

    // ---- port discovery and binding ----
    void ScanPorts();
    void FreshBtnClick();
    void BitBtnFindDevClick();

    // ---- port events of channel 1..4 (PortComm1ReceiveData, ...) ----
    void PortCommReceiveData(int channel, const uint8_t* Buffer, uint16_t BufferLength);
    void PortCommReceiveError(int channel, uint32_t EventMask);
    void PortCommRequestHangup(int channel);

    // ---- identification ----
    // Sends the raw identification request to the channel's unit.
    void SendIdentify(int channel);
    // A whole frame arrived on a channel whose unit is not yet online.
    void HandleIdentifyReply(int channel);
    // Whether the identified unit's firmware is older than the firmware file.
    bool UnitNeedsUpgrade(int channel, const std::string& idText);
    // A whole frame arrived on an online channel: the operation engine's turn.
    void DispatchReply(int channel);

    // ---- configuration: settings -> state -> wire records ----
    void CollectConfig();
    void ApplyChipProtection();
    void UpdateOptionSum();
    void WriteChipHeader(std::span<uint8_t, kChipHeaderSize> header);
    void BuildConfigBlock(int channel, std::span<uint8_t, kConfigBlockSize> block);
    void AdvanceSerials();
    void ChkBoxAutoClick();
    void CheckBoxSNClick();
    void ChkBoxSNDPClick();
    void CheckBoxCtrlClick();
    void RadioGroupIFClick();
    // The filler bytes of the records, uniform 0..254; tests fix them.
    std::function<uint8_t()> RandomByte = MakeRandomByteSource();

    // The information log, result messages and beep of the channel handlers.
    protocol::MessageLog Messages() { return {InfoMemo, env_.clock, env_.ui}; }

    // Appends "> <time> <text>" to the information log.
    void AppendInfo(const std::string& text);
    // Appends a line as it stands (separators, dumps, the empty line).
    void AppendPlain(const std::string& text);

    // Set by the view: closes the main window, which then runs FormClose.
    // Without a view, FormClose runs at once.
    std::function<void()> CloseMainWindow;
    // Set by the view: moves the keyboard focus to the button bar PanelBtns.
    std::function<void()> FocusButtonBar;
    bool Closed() const { return closed_; }

    // ---- state ----
    const std::string& ProgramFolder() const { return programFolder_; }
    Channel& channel(int number) { return channels_.at(number - 1); }
    serial::Port* PortComm(int number) { return ports_.at(number - 1).get(); }
    kit::Ui& ui() { return env_.ui; }
    kit::EventQueue& events() { return env_.events; }
    const kit::Clock& clock() const { return env_.clock; }

    ConfigState Config;
    image::ImageBuffers Buffers;
    image::ImageState Image;
    bool FirmwarePresent = false;
    uint32_t OnlineCount = 0;  // chips programmed since start

    // ---- controls ----
    // button bar
    kit::Button SpdBtnExit{"SpdBtnExit"}, SpdBtnOpen{"SpdBtnOpen"}, SpdBtnLoadMore{"SpdBtnLoadMore"},
        SpdBtnDownLoad{"SpdBtnDownLoad"}, SpdBtnLdPrj{"SpdBtnLdPrj"}, AutoSpdBtn{"AutoSpdBtn"},
        SpdBtnBlankChk{"SpdBtnBlankChk"}, SpdBtnErase{"SpdBtnErase"}, SpdBtnProg{"SpdBtnProg"},
        SpdBtnVerify{"SpdBtnVerify"}, SpdBtnWrtOPB{"SpdBtnWrtOPB"};
    std::array<kit::Button*, 11> ButtonBar() {
        return {&SpdBtnExit, &SpdBtnOpen, &SpdBtnLoadMore, &SpdBtnDownLoad, &SpdBtnLdPrj, &AutoSpdBtn,
                &SpdBtnBlankChk, &SpdBtnErase, &SpdBtnProg, &SpdBtnVerify, &SpdBtnWrtOPB};
    }

    // pages
    kit::PageControl ViewPageCtrl{"ViewPageCtrl"};
    kit::Page ChipSett{"ChipSett"}, TabSheetFlash{"TabSheetFlash"}, TabSheetEEP{"TabSheetEEP"};

    // chip group
    kit::Group GroupBoxChip{"GroupBoxChip"};
    kit::Label LabelMCU{"LabelMCU"}, LabelFlash{"LabelFlash"}, lbFlashSize{"lbFlashSize"},
        LabelEep{"LabelEep"}, lbEEPSize{"lbEEPSize"}, LabelBDR{"LabelBDR"};
    kit::Edit MCUNameEdit{"MCUNameEdit"};
    kit::Button DevButton{"DevButton"}, ButtonOpt{"ButtonOpt"};
    kit::RadioGroup RadioGpVolt{"RadioGpVolt"}, RadioGroupIF{"RadioGroupIF"};
    kit::CheckBox CheckBoxOTP{"CheckBoxOTP"}, ChkBoxBlkEr{"ChkBoxBlkEr"}, ChkBoxEnROP{"ChkBoxEnROP"};
    kit::ComboBox ComBoxBDR{"ComBoxBDR"};

    // settings group
    kit::Group GroupBoxCfg{"GroupBoxCfg"};
    kit::PageControl PageControlSet{"PageControlSet"};
    kit::Page TabSheet1{"TabSheet1"}, TabSheet2{"TabSheet2"}, TabSheet3{"TabSheet3"};
    // serial numbers (the caption of an edit is the label beside it)
    kit::Edit SNEdit1{"SNEdit1"}, SNEdit2{"SNEdit2"}, SNEdit3{"SNEdit3"}, SNEdit4{"SNEdit4"},
        GainEdit{"GainEdit"}, AddrEdit{"AddrEdit"};
    kit::CheckBox SNOrderChk{"SNOrderChk"}, CheckBoxSN{"CheckBoxSN"}, ChkBoxPCSN{"ChkBoxPCSN"},
        ChkBoxSNDP{"ChkBoxSNDP"};
    // production limit and chip detection
    kit::CheckBox CheckBoxCtrl{"CheckBoxCtrl"}, ChkBoxRunSHT{"ChkBoxRunSHT"}, ChkBoxAuto{"ChkBoxAuto"};
    kit::SpinEdit SpinEditNum{"SpinEditNum"}, SpinEditRTM{"SpinEditRTM"}, SpinEditIn{"SpinEditIn"},
        SpinEditOut{"SpinEditOut"};
    // power and reset outputs
    kit::CheckBox ChkBoxVDD{"ChkBoxVDD"}, CheckBoxRun{"CheckBoxRun"};
    kit::SpinEdit SpinEditVddTim{"SpinEditVddTim"}, SpinEditRstTim{"SpinEditRstTim"};
    kit::RadioGroup RadioGrpRST{"RadioGrpRST"};

    // communication group
    kit::Group GroupBoxCom{"GroupBoxCom"};
    kit::Label LabelDev{"LabelDev"};
    kit::ComboBox ComboBoxCOM{"ComboBoxCOM"};
    kit::Button FreshBtn{"FreshBtn"}, BitBtnFindDev{"BitBtnFindDev"};

    // right column
    kit::Label InfoPanel{"InfoPanel"};
    kit::Memo InfoMemo{"InfoMemo"};
    kit::Gauge Gauge1{"Gauge1"}, Gauge2{"Gauge2"}, Gauge3{"Gauge3"}, Gauge4{"Gauge4"};
    kit::Edit ProductEdit{"ProductEdit"};

    // hex views
    kit::Grid HexViewer{"HexViewer"}, EEPDataView{"EEPDataView"};

    kit::StatusBar StatusBar1{"StatusBar1"};

    // menus
    kit::MenuItem MainMenu1{"MainMenu1", ""};
    kit::MenuItem FileMenu{"File1", "&File"}, CommandMenu{"Command1", "&Command"}, ElseMenu{"Else1", "Else"},
        HelpMenu{"Help1", "&Help"};
    kit::MenuItem LoadObjectFile1{"LoadObjectFile1", "&Load Object File", "F3"},
        LoadOptionByteFile1{"LoadOptionByteFile1", "Load Option Byte File"},
        LoadOTPDataFile1{"LoadOTPDataFile1", "Load OTP Data File"},
        SaveMemorytoFile1{"SaveMemorytoFile1", "&Save Memory to File", "F2"},
        SaveOptionByte1{"SaveOptionByte1", "Save Option Byte to File"},
        SaveOTPDatatoFile1{"SaveOTPDatatoFile1", "Save OTP Data to File"},
        ShowOptionByte1{"ShowOptionByte1", "Show &Option Byte", "Ctrl+S"},
        SavetoProjectFile1{"SavetoProjectFile1", "Save to Project File", "Ctrl+F2"},
        LoadFromProjectFile1{"LoadFromProjectFile1", "Load From Project File", "Ctrl+F3"},
        Exit1{"Exit1", "E&xit", "Ctrl+X"};
    kit::MenuItem Download1{"Download1", "&Download", "F4"}, AutoProgram1{"AutoProgram1", "&Auto Program", "F5"},
        BlankCheck1{"BlankCheck1", "&Blank Check", "F7"}, EraseChip1{"EraseChip1", "&Erase Chip", "F8"},
        Programming1{"Programming1", "&Programming", "F9"},
        Verification1{"Verification1", "&Verification", "F10"},
        ReadOptionByte1{"ReadOptionByte1", "Read  Option Byte", "Ctrl+O"},
        WriteOptionByte1{"WriteOptionByte1", "Write &Option Byte", "F11"},
        WriteOTPMemory1{"WriteOTPMemory1", "Write OTP Memory"},
        ReadChipID1{"ReadVA32xxChipID1", "&Read Chip ID", "Ctrl+I"},
        ReadChipMemory1{"ReadChipMemory1", "Read Chip Memory", "F12"},
        ReadOTPMemory1{"ReadOTPMemory1", "Read OTP Memory"},
        DoFirmwareUpgrade1{"DoFirmwareUpgrade1", "Do Firmware Upgrade"};
    kit::MenuItem ReadAddress1{"ReadAddress1", "Read Address"}, RestProgrammer1{"RestProgrammer1", "Rest Programmer"};
    kit::MenuItem About1{"About1", "About", "F1"};
    kit::MenuItem PopupMenu2{"PopupMenu2", ""};
    kit::MenuItem ClearInformation1{"ClearInformation1", "Clear Information"},
        CopytoCli1{"CopytoCli1", "Copy Information"};
    kit::MenuItem PopupMenuOTP{"PopupMenuOTP", ""};
    kit::MenuItem LoadOTPData1{"LoadOTPData1", "Load File"};

private:
    void BuildControls();
    void BuildMenus();
    void WireHandlers();
    void WirePortEvents();
    void WireSettingsHandlers();
    kit::MenuItem& Separator();
    void InitialWindowState();
    // Start-up step 8: the firmware file beside the executable.
    void LoadFirmwareAtStartup();
    void LoadFirmwareFile(const std::string& path);
    // Start-up step 9: find the units and connect them.
    void ConnectUnitsAtStartup();
    std::string LogFileName() const;

    MainFormEnv env_;
    kit::Guard guard_;
    std::string programFolder_;
    std::array<std::unique_ptr<serial::Port>, kChannelCount> ports_;
    std::array<Channel, kChannelCount> channels_;
    std::deque<kit::MenuItem> separators_;
    bool closed_ = false;
};

}  // namespace app
