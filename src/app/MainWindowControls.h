#pragma once
// The controls of the main window, each by its name, with their captions,
// hints and defaults. Plain models: no handler is bound here (the main form
// binds them) and no state of the system lives here.
#include <array>
#include <deque>
#include <vector>

#include "kit/Controls.h"

namespace app {

inline constexpr const char* kPortListPrompt = "请选择通讯口......";
inline constexpr const char* kChipNamePrompt = "请选择目标MCU的型号...";

// The controls, grouped as the window shows them: the button bar, the
// chip group, the settings pages (serial numbers, limits, outputs), the port
// group, the log column, the views, the status line and the menus.

// The speed buttons of PanelBtns, left to right.
struct ButtonBarControls {
    kit::Button SpdBtnExit{"SpdBtnExit"}, SpdBtnOpen{"SpdBtnOpen"}, SpdBtnLoadMore{"SpdBtnLoadMore"},
        SpdBtnDownLoad{"SpdBtnDownLoad"}, SpdBtnLdPrj{"SpdBtnLdPrj"}, AutoSpdBtn{"AutoSpdBtn"},
        SpdBtnBlankChk{"SpdBtnBlankChk"}, SpdBtnErase{"SpdBtnErase"}, SpdBtnProg{"SpdBtnProg"},
        SpdBtnVerify{"SpdBtnVerify"}, SpdBtnWrtOPB{"SpdBtnWrtOPB"};
    std::array<kit::Button*, 11> All() {
        return {&SpdBtnExit,     &SpdBtnOpen,  &SpdBtnLoadMore, &SpdBtnDownLoad, &SpdBtnLdPrj, &AutoSpdBtn,
                &SpdBtnBlankChk, &SpdBtnErase, &SpdBtnProg,     &SpdBtnVerify,   &SpdBtnWrtOPB};
    }
};

// The page control of the window (chip settings, the two hex views).
struct ViewControls {
    kit::PageControl ViewPageCtrl{"ViewPageCtrl"};
    kit::Page ChipSett{"ChipSett"}, TabSheetFlash{"TabSheetFlash"}, TabSheetEEP{"TabSheetEEP"};
    kit::Grid HexViewer{"HexViewer"}, EEPDataView{"EEPDataView"};
};

struct ChipGroupControls {
    kit::Group GroupBoxChip{"GroupBoxChip"};
    kit::Label LabelMCU{"LabelMCU"}, LabelFlash{"LabelFlash"}, lbFlashSize{"lbFlashSize"}, LabelEep{"LabelEep"},
        lbEEPSize{"lbEEPSize"}, LabelBDR{"LabelBDR"};
    kit::Edit MCUNameEdit{"MCUNameEdit"};
    kit::Button DevButton{"DevButton"}, ButtonOpt{"ButtonOpt"};
    kit::RadioGroup RadioGpVolt{"RadioGpVolt"}, RadioGroupIF{"RadioGroupIF"};
    kit::CheckBox CheckBoxOTP{"CheckBoxOTP"}, ChkBoxBlkEr{"ChkBoxBlkEr"}, ChkBoxEnROP{"ChkBoxEnROP"};
    kit::ComboBox ComBoxBDR{"ComBoxBDR"};
};

// The settings group and its three pages.
struct SettingsGroupControls {
    kit::Group GroupBoxCfg{"GroupBoxCfg"};
    kit::PageControl PageControlSet{"PageControlSet"};
    kit::Page TabSheet1{"TabSheet1"}, TabSheet2{"TabSheet2"}, TabSheet3{"TabSheet3"};
};

// Serial numbers (the caption of an edit is the label beside it).
struct SerialNumberControls {
    kit::Edit SNEdit1{"SNEdit1"}, SNEdit2{"SNEdit2"}, SNEdit3{"SNEdit3"}, SNEdit4{"SNEdit4"}, GainEdit{"GainEdit"},
        AddrEdit{"AddrEdit"};
    kit::CheckBox SNOrderChk{"SNOrderChk"}, CheckBoxSN{"CheckBoxSN"}, ChkBoxPCSN{"ChkBoxPCSN"},
        ChkBoxSNDP{"ChkBoxSNDP"};
};

// Production limit and chip detection.
struct LimitControls {
    kit::CheckBox CheckBoxCtrl{"CheckBoxCtrl"}, ChkBoxRunSHT{"ChkBoxRunSHT"}, ChkBoxAuto{"ChkBoxAuto"};
    kit::SpinEdit SpinEditNum{"SpinEditNum"}, SpinEditRTM{"SpinEditRTM"}, SpinEditIn{"SpinEditIn"},
        SpinEditOut{"SpinEditOut"};
};

// Power and reset outputs.
struct OutputControls {
    kit::CheckBox ChkBoxVDD{"ChkBoxVDD"}, CheckBoxRun{"CheckBoxRun"};
    kit::SpinEdit SpinEditVddTim{"SpinEditVddTim"}, SpinEditRstTim{"SpinEditRstTim"};
    kit::RadioGroup RadioGrpRST{"RadioGrpRST"};
};

// The communication group.
struct PortGroupControls {
    kit::Group GroupBoxCom{"GroupBoxCom"};
    kit::Label LabelDev{"LabelDev"};
    kit::ComboBox ComboBoxCOM{"ComboBoxCOM"};
    kit::Button FreshBtn{"FreshBtn"}, BitBtnFindDev{"BitBtnFindDev"};
};

// The right column: the information panel and log, the gauges, the file name.
struct LogColumnControls {
    kit::Label InfoPanel{"InfoPanel"};
    kit::Memo InfoMemo{"InfoMemo"};
    kit::Gauge Gauge1{"Gauge1"}, Gauge2{"Gauge2"}, Gauge3{"Gauge3"}, Gauge4{"Gauge4"};
    kit::Edit ProductEdit{"ProductEdit"};
};

struct StatusControls {
    kit::StatusBar StatusBar1{"StatusBar1"};
    // The warning line by the status bar: the job's most important warning
    // (app::JobWarnings), shown only while there is one.
    kit::Label WarningLine{"WarningLine"};
};

struct MenuControls {
    kit::MenuItem MainMenu1{"MainMenu1", ""};
    kit::MenuItem FileMenu{"File1", "&File"}, CommandMenu{"Command1", "&Command"}, ElseMenu{"Else1", "Else"},
        HelpMenu{"Help1", "&Help"}, ViewMenu{"View1", "&View"};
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
        Programming1{"Programming1", "&Programming", "F9"}, Verification1{"Verification1", "&Verification", "F10"},
        ReadOptionByte1{"ReadOptionByte1", "Read  Option Byte", "Ctrl+O"},
        WriteOptionByte1{"WriteOptionByte1", "Write &Option Byte", "F11"},
        WriteOTPMemory1{"WriteOTPMemory1", "Write OTP Memory"},
        ReadChipID1{"ReadVA32xxChipID1", "&Read Chip ID", "Ctrl+I"},
        ReadChipMemory1{"ReadChipMemory1", "Read Chip Memory", "F12"},
        ReadOTPMemory1{"ReadOTPMemory1", "Read OTP Memory"},
        DoFirmwareUpgrade1{"DoFirmwareUpgrade1", "Do Firmware Upgrade"};
    kit::MenuItem ReadAddress1{"ReadAddress1", "Read Address"}, RestProgrammer1{"RestProgrammer1", "Rest Programmer"},
        ProductionStatistics1{"ProductionStatistics1", "Production Statistics"};
    // The production limit's count starts afresh (app/ProductionLimit.h).
    kit::MenuItem ResetLimitCount1{"ResetLimitCount1", "Reset Production Limit Count"};
    // Locked production mode (app/StationLock.h): "Unlock…" turns into "Lock"
    // once unlocked; both shown only on a station the station file locks.
    // "Set engineer password…" only while unlocked.
    kit::MenuItem UnlockStation1{"UnlockStation1", "Unlock…"},
        SetEngineerPassword1{"SetEngineerPassword1", "Set engineer password…"};
    kit::MenuItem About1{"About1", "About", "F1"};
    kit::MenuItem ProductionView1{"ProductionView1", "Production View", "F6"}, Stop1{"Stop1", "Stop", "Esc"};
    kit::MenuItem PopupMenu2{"PopupMenu2", ""};
    kit::MenuItem ClearInformation1{"ClearInformation1", "Clear Information"},
        CopytoCli1{"CopytoCli1", "Copy Information"};
    kit::MenuItem PopupMenuOTP{"PopupMenuOTP", ""};
    kit::MenuItem LoadOTPData1{"LoadOTPData1", "Load File"};
};

struct MainWindowControls {
    MainWindowControls();
    MainWindowControls(const MainWindowControls&) = delete;
    MainWindowControls& operator=(const MainWindowControls&) = delete;

    // Every control that runs a handler when the operator uses it as a
    // command: the buttons and the menu items (not the menus, not the
    // separators).
    std::vector<kit::Control*> CommandControls();

    ButtonBarControls Buttons;
    ViewControls Views;
    ChipGroupControls Chip;
    SettingsGroupControls SettingsGroup;
    SerialNumberControls SerialNumbers;
    LimitControls Limits;
    OutputControls Outputs;
    PortGroupControls Ports;
    LogColumnControls Log;
    StatusControls Status;
    MenuControls Menus;

private:
    void BuildControls();
    void BuildMenus();
    kit::MenuItem& Separator();

    std::deque<kit::MenuItem> separators_;
};

}  // namespace app
