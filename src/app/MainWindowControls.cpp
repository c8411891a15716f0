#include "app/MainWindowControls.h"

namespace app {

namespace {

constexpr kit::Colour kWarningColour = 0xB34700;  // dark orange: reads as a warning on the window's grey

void SetButton(kit::Button& b, const char* caption, const char* hint) {
    b.setCaption(caption);
    b.setHint(hint);
}

void SetEdit(kit::Edit& e, const char* caption, const char* text, int maxLength, bool enabled) {
    e.setCaption(caption);
    e.setText(text);
    e.setMaxLength(maxLength);
    e.setEnabled(enabled);
}

void SetSpin(kit::SpinEdit& s, const char* caption, int64_t value, int64_t min, int64_t max, int64_t step,
             int maxLength = 0) {
    s.setCaption(caption);
    s.setRange(min, max, step);
    s.setValue(value);
    s.setMaxLength(maxLength);
}

void SetCheck(kit::CheckBox& c, const char* caption, bool checked, bool enabled = true) {
    c.setCaption(caption);
    c.setChecked(checked);
    c.setEnabled(enabled);
}

}  // namespace

MainWindowControls::MainWindowControls() {
    BuildControls();
    BuildMenus();
}

void MainWindowControls::BuildControls() {
    SetButton(SpdBtnExit, "退出", "Exit Application");
    SetButton(SpdBtnOpen, "&加载数据", "Load Object File");
    SetButton(SpdBtnLoadMore, "加载更多数据", "");
    SetButton(SpdBtnDownLoad, "下载", "下载目标程序到编程器的FLASH中");
    SetButton(SpdBtnLdPrj, "打开工程", "加载工程文件");
    SpdBtnLdPrj.setVisible(false);
    SetButton(AutoSpdBtn, "自动", "编程、校验并写入Option Bytes");
    SetButton(SpdBtnBlankChk, "查空", "目标MCU Flash查空");
    SetButton(SpdBtnErase, "擦除", "在线擦除目标MCU Flash");
    SetButton(SpdBtnProg, "编程", "将目标代码写入到MCU的Flash中");
    SetButton(SpdBtnVerify, "校验", "编程数据的校验");
    SetButton(SpdBtnWrtOPB, "设置保护", "保护数据写入");

    ChipSett.setCaption("Chip Setting");
    TabSheetFlash.setCaption("Main Flash");
    TabSheetEEP.setCaption("OTP Data");
    for (kit::Page* p : {&ChipSett, &TabSheetFlash, &TabSheetEEP}) ViewPageCtrl.addPage(*p);
    ViewPageCtrl.setActivePage(ChipSett);

    // chip group
    GroupBoxChip.setCaption("芯片设置");
    LabelMCU.setCaption("MCU 型号：");
    MCUNameEdit.setReadOnly(true);
    MCUNameEdit.setMaxLength(16);
    MCUNameEdit.setText(kChipNamePrompt);
    DevButton.setCaption("...");
    LabelFlash.setCaption("Flash 容量：");
    LabelEep.setCaption("Data  EEP：");
    LabelEep.setVisible(false);
    lbEEPSize.setVisible(false);
    RadioGpVolt.setCaption(" 接口电平 ");
    RadioGpVolt.setItems({"3.3V", "5.0V"});
    RadioGpVolt.setItemIndex(1);
    SetCheck(CheckBoxOTP, "Program OTP", false);
    CheckBoxOTP.setVisible(false);
    SetCheck(ChkBoxBlkEr, "非空报错退出", false);
    SetCheck(ChkBoxEnROP, "使能读保护功能", false);
    ChkBoxEnROP.setVisible(false);
    RadioGroupIF.setCaption("接口");
    RadioGroupIF.setItems({"Use SWD", "Use BSL"});
    RadioGroupIF.setItemIndex(0);
    RadioGroupIF.setVisible(false);
    LabelBDR.setCaption("选择波特率： ");
    LabelBDR.setVisible(false);
    ComBoxBDR.setItems({"9600", "115200", "1000000"});
    ComBoxBDR.setItemIndex(0);
    ComBoxBDR.setVisible(false);
    ButtonOpt.setCaption("Set Option Byte");
    ButtonOpt.setVisible(false);

    // settings group
    GroupBoxCfg.setCaption("烧写功能配置");
    TabSheet1.setCaption("序列号设置");
    TabSheet2.setCaption("数量设置和芯片检测");
    TabSheet3.setCaption("信号输出控制");
    for (kit::Page* p : {&TabSheet1, &TabSheet2, &TabSheet3}) PageControlSet.addPage(*p);
    PageControlSet.setActivePage(TabSheet1);

    SetEdit(SNEdit1, "序列号1初值：", "0x00000000", 10, false);
    SetEdit(SNEdit2, "序列号2初值：", "0x40000000", 10, false);
    SetEdit(SNEdit3, "序列号3初值：", "0x80000000", 10, false);
    SetEdit(SNEdit4, "序列号4初值：", "0xC0000000", 10, false);
    SetEdit(GainEdit, "序列号增量：", "0x01", 4, false);
    SetEdit(AddrEdit, "序列号地址：", "0x08001FF0", 10, false);
    SetCheck(SNOrderChk, "大端模式(Big Endian)", true, false);
    SetCheck(CheckBoxSN, "添加序列号功能", false);
    CheckBoxSN.setHint("序列号只存储于Flash区域！");
    SetCheck(ChkBoxPCSN, "允许联机序列号", false, false);
    SetCheck(ChkBoxSNDP, "序列号十进制显示", false);

    SetCheck(CheckBoxCtrl, "限制烧写总数", false);
    SetSpin(SpinEditNum, "最大烧写数量：", 0, 0, 999999999, 100, 8);
    SpinEditNum.setEnabled(false);
    SetCheck(ChkBoxRunSHT, "Run and then Shut", false);
    SetSpin(SpinEditRTM, "ms", 500, 100, 2000, 10);
    SetCheck(ChkBoxAuto, "自动芯片检测", true);
    SetSpin(SpinEditIn, "芯片放入稳定时间(ms)： ", 500, 300, 1500, 10);
    SetSpin(SpinEditOut, "芯片拿开稳定时间(ms)：  ", 500, 300, 2000, 10);

    SetCheck(ChkBoxVDD, "编程完成后关闭电源输出", true);
    SetCheck(CheckBoxRun, "编程完成后启动芯片", false);
    SetSpin(SpinEditVddTim, "上电稳定时间(ms)：     ", 100, 100, 2000, 10, 8);
    SetSpin(SpinEditRstTim, "掉电稳定时间(ms)：     ", 100, 10, 2000, 10, 4);
    RadioGrpRST.setCaption("复位信号（RESET）");
    RadioGrpRST.setItems({"输出常低电平", "关闭输出(高阻)", "输出复位后关闭"});
    RadioGrpRST.setItemIndex(0);

    // communication group
    GroupBoxCom.setCaption("通讯配置");
    LabelDev.setCaption("选择设备：");
    ComboBoxCOM.setSorted(true);
    ComboBoxCOM.setText(kPortListPrompt);
    FreshBtn.setCaption("刷新列表");
    BitBtnFindDev.setCaption("连接设备");

    // right column
    InfoPanel.setCaption("Device = ??????");
    InfoPanel.setFontColour(kit::kRed);
    InfoPanel.setBold(true);
    for (kit::Gauge* g : {&Gauge1, &Gauge2, &Gauge3, &Gauge4}) {
        g->setProgress(0);
        g->setEnabled(false);
    }
    ProductEdit.setVisible(false);

    StatusBar1.addPanel("文件校验和：", 130);
    StatusBar1.addPanel("芯片校验和：", 130);
    StatusBar1.addPanel("", 300);
    StatusBar1.addPanel("联机计数器：0", 120);

    WarningLine.setFontColour(kWarningColour);
    WarningLine.setBold(true);
    WarningLine.setVisible(false);
}

kit::MenuItem& MainWindowControls::Separator() {
    separators_.emplace_back("N" + std::to_string(separators_.size() + 1), "-");
    return separators_.back();
}

void MainWindowControls::BuildMenus() {
    MainMenu1.add(FileMenu);
    MainMenu1.add(CommandMenu);
    MainMenu1.add(ElseMenu);
    MainMenu1.add(HelpMenu);

    for (kit::MenuItem* item :
         {&LoadObjectFile1, &LoadOptionByteFile1, &LoadOTPDataFile1, &Separator(), &SaveMemorytoFile1,
          &SaveOptionByte1, &SaveOTPDatatoFile1, &Separator(), &ShowOptionByte1, &Separator(),
          &SavetoProjectFile1, &LoadFromProjectFile1, &Separator(), &Exit1})
        FileMenu.add(*item);
    for (kit::MenuItem* item :
         {&Download1, &Separator(), &AutoProgram1, &Separator(), &BlankCheck1, &EraseChip1, &Programming1,
          &Verification1, &Separator(), &ReadOptionByte1, &WriteOptionByte1, &WriteOTPMemory1, &Separator(),
          &ReadChipID1, &ReadChipMemory1, &ReadOTPMemory1, &Separator(), &DoFirmwareUpgrade1})
        CommandMenu.add(*item);
    ElseMenu.add(ReadAddress1);
    ElseMenu.add(RestProgrammer1);
    ElseMenu.add(Separator());
    ElseMenu.add(ProductionStatistics1);
    HelpMenu.add(About1);

    for (kit::MenuItem* hidden : {&LoadOTPDataFile1, &SaveOTPDatatoFile1, &WriteOTPMemory1, &ReadOTPMemory1})
        hidden->setVisible(false);

    PopupMenu2.add(ClearInformation1);
    PopupMenu2.add(CopytoCli1);
    PopupMenuOTP.add(LoadOTPData1);
}

std::vector<kit::Control*> MainWindowControls::CommandControls() {
    std::vector<kit::Control*> out;
    for (kit::Button* b : ButtonBar()) out.push_back(b);
    for (kit::Button* b : {&DevButton, &ButtonOpt, &FreshBtn, &BitBtnFindDev}) out.push_back(b);
    // The menu leaves, walked from the menu bar and the context menus.
    std::vector<kit::MenuItem*> pending = {&MainMenu1, &PopupMenu2, &PopupMenuOTP};
    while (!pending.empty()) {
        kit::MenuItem* menu = pending.front();
        pending.erase(pending.begin());
        for (kit::MenuItem* item : menu->items()) {
            if (!item->items().empty())
                pending.push_back(item);
            else if (!item->isSeparator())
                out.push_back(item);
        }
    }
    return out;
}

}  // namespace app
