/*
 * Builds the main window's control models in the constructor. BuildControls sets captions, hints,
 * defaults, visibility and page order for every group, then BuildMenus assembles the menu tree
 * from the MenuControls items and generated separators. Separators live in a deque, so each
 * reference Separator returns stays valid as more are added. CommandControls walks the finished
 * tree, so its menu part reflects BuildMenus; no handler is bound anywhere here.
 */
#include "app/MainWindowControls.h"

namespace app {

namespace {

constexpr kit::Colour kWarningColour = 0xB34700;  // dark orange: reads as a warning on the window's grey

// An empty hint is passed where a button has none, as for SpdBtnLoadMore.
void SetButton(kit::Button& b, const char* caption, const char* hint) {
    b.setCaption(caption);
    b.setHint(hint);
}

// Each default text passed here has exactly maxLength characters; "0x08001FF0", for example, is 10
// characters for a limit of 10.
void SetEdit(kit::Edit& e, const char* caption, const char* text, int maxLength, bool enabled) {
    e.setCaption(caption);
    e.setText(text);
    e.setMaxLength(maxLength);
    e.setEnabled(enabled);
}

// The range goes in before the value, and every default passed below lies inside its range, e.g.
// 500 within 100..2000 for SpinEditRTM.
void SetSpin(kit::SpinEdit& s, const char* caption, int64_t value, int64_t min, int64_t max, int64_t step,
             int maxLength = 0) {
    s.setCaption(caption);
    s.setRange(min, max, step);
    s.setValue(value);
    s.setMaxLength(maxLength);
}

// Enabled defaults to true; callers pass false to leave a box disabled, as for SNOrderChk and
// ChkBoxPCSN.
void SetCheck(kit::CheckBox& c, const char* caption, bool checked, bool enabled = true) {
    c.setCaption(caption);
    c.setChecked(checked);
    c.setEnabled(enabled);
}

}  // namespace

// Controls before menus; CommandControls needs the menu tree that BuildMenus adds.
MainWindowControls::MainWindowControls() {
    BuildControls();
    BuildMenus();
}

void MainWindowControls::BuildControls() {
    SetButton(Buttons.SpdBtnExit, "退出", "Exit Application");
    SetButton(Buttons.SpdBtnOpen, "&加载数据", "Load Object File");
    SetButton(Buttons.SpdBtnLoadMore, "加载更多数据", "");
    SetButton(Buttons.SpdBtnDownLoad, "下载", "下载目标程序到编程器的FLASH中");
    SetButton(Buttons.SpdBtnLdPrj, "打开工程", "加载工程文件");
    // The project button gets its caption and hint but starts hidden.
    Buttons.SpdBtnLdPrj.setVisible(false);
    SetButton(Buttons.AutoSpdBtn, "自动", "编程、校验并写入Option Bytes");
    SetButton(Buttons.SpdBtnBlankChk, "查空", "目标MCU Flash查空");
    SetButton(Buttons.SpdBtnErase, "擦除", "在线擦除目标MCU Flash");
    SetButton(Buttons.SpdBtnProg, "编程", "将目标代码写入到MCU的Flash中");
    SetButton(Buttons.SpdBtnVerify, "校验", "编程数据的校验");
    SetButton(Buttons.SpdBtnWrtOPB, "设置保护", "保护数据写入");

    Views.ChipSett.setCaption("Chip Setting");
    Views.TabSheetFlash.setCaption("Main Flash");
    Views.TabSheetEEP.setCaption("OTP Data");
    // Pages are added in tab order, and the active page is set only after all three are in.
    for (kit::Page* p : {&Views.ChipSett, &Views.TabSheetFlash, &Views.TabSheetEEP}) Views.ViewPageCtrl.addPage(*p);
    Views.ViewPageCtrl.setActivePage(Views.ChipSett);

    // chip group
    Chip.GroupBoxChip.setCaption("芯片设置");
    Chip.LabelMCU.setCaption("MCU 型号：");
    Chip.MCUNameEdit.setReadOnly(true);
    Chip.MCUNameEdit.setMaxLength(16);
    Chip.MCUNameEdit.setText(kChipNamePrompt);
    Chip.DevButton.setCaption("...");
    Chip.LabelFlash.setCaption("Flash 容量：");
    Chip.LabelEep.setCaption("Data  EEP：");
    Chip.LabelEep.setVisible(false);
    Chip.lbEEPSize.setVisible(false);
    Chip.RadioGpVolt.setCaption(" 接口电平 ");
    Chip.RadioGpVolt.setItems({"3.3V", "5.0V"});
    // Item index 1 picks the second entry, 5.0V, as the default level.
    Chip.RadioGpVolt.setItemIndex(1);
    SetCheck(Chip.CheckBoxOTP, "Program OTP", false);
    Chip.CheckBoxOTP.setVisible(false);
    SetCheck(Chip.ChkBoxBlkEr, "非空报错退出", false);
    SetCheck(Chip.ChkBoxEnROP, "使能读保护功能", false);
    Chip.ChkBoxEnROP.setVisible(false);
    Chip.RadioGroupIF.setCaption("接口");
    Chip.RadioGroupIF.setItems({"Use SWD", "Use BSL"});
    Chip.RadioGroupIF.setItemIndex(0);
    // The interface choice, baud-rate label and combo, and the option-byte button are fully
    // configured but all start hidden.
    Chip.RadioGroupIF.setVisible(false);
    Chip.LabelBDR.setCaption("选择波特率： ");
    Chip.LabelBDR.setVisible(false);
    Chip.ComBoxBDR.setItems({"9600", "115200", "1000000"});
    Chip.ComBoxBDR.setItemIndex(0);
    Chip.ComBoxBDR.setVisible(false);
    Chip.ButtonOpt.setCaption("Set Option Byte");
    Chip.ButtonOpt.setVisible(false);

    // settings group
    SettingsGroup.GroupBoxCfg.setCaption("烧写功能配置");
    SettingsGroup.TabSheet1.setCaption("序列号设置");
    SettingsGroup.TabSheet2.setCaption("数量设置和芯片检测");
    SettingsGroup.TabSheet3.setCaption("信号输出控制");
    for (kit::Page* p : {&SettingsGroup.TabSheet1, &SettingsGroup.TabSheet2, &SettingsGroup.TabSheet3})
        SettingsGroup.PageControlSet.addPage(*p);
    SettingsGroup.PageControlSet.setActivePage(SettingsGroup.TabSheet1);

    // The four serial start values are spaced 0x40000000 apart, a quarter of the 32-bit range
    // each; all six edits start disabled.
    SetEdit(SerialNumbers.SNEdit1, "序列号1初值：", "0x00000000", 10, false);
    SetEdit(SerialNumbers.SNEdit2, "序列号2初值：", "0x40000000", 10, false);
    SetEdit(SerialNumbers.SNEdit3, "序列号3初值：", "0x80000000", 10, false);
    SetEdit(SerialNumbers.SNEdit4, "序列号4初值：", "0xC0000000", 10, false);
    SetEdit(SerialNumbers.GainEdit, "序列号增量：", "0x01", 4, false);
    SetEdit(SerialNumbers.AddrEdit, "序列号地址：", "0x08001FF0", 10, false);
    // Checked yet disabled, so big-endian order is shown but cannot be changed from here.
    SetCheck(SerialNumbers.SNOrderChk, "大端模式(Big Endian)", true, false);
    SetCheck(SerialNumbers.CheckBoxSN, "添加序列号功能", false);
    SerialNumbers.CheckBoxSN.setHint("序列号只存储于Flash区域！");
    SetCheck(SerialNumbers.ChkBoxPCSN, "允许联机序列号", false, false);
    SetCheck(SerialNumbers.ChkBoxSNDP, "序列号十进制显示", false);

    SetCheck(Limits.CheckBoxCtrl, "限制烧写总数", false);
    SetSpin(Limits.SpinEditNum, "最大烧写数量：", 0, 0, 999999999, 100, 8);
    // Starts disabled, matching CheckBoxCtrl starting unchecked.
    Limits.SpinEditNum.setEnabled(false);
    SetCheck(Limits.ChkBoxRunSHT, "Run and then Shut", false);
    SetSpin(Limits.SpinEditRTM, "ms", 500, 100, 2000, 10);
    SetCheck(Limits.ChkBoxAuto, "自动芯片检测", true);
    SetSpin(Limits.SpinEditIn, "芯片放入稳定时间(ms)： ", 500, 300, 1500, 10);
    SetSpin(Limits.SpinEditOut, "芯片拿开稳定时间(ms)：  ", 500, 300, 2000, 10);

    SetCheck(Outputs.ChkBoxVDD, "编程完成后关闭电源输出", true);
    SetCheck(Outputs.CheckBoxRun, "编程完成后启动芯片", false);
    // Power-on time may go no lower than 100 ms, while power-off time may go down to 10 ms.
    SetSpin(Outputs.SpinEditVddTim, "上电稳定时间(ms)：     ", 100, 100, 2000, 10, 8);
    SetSpin(Outputs.SpinEditRstTim, "掉电稳定时间(ms)：     ", 100, 10, 2000, 10, 4);
    Outputs.RadioGrpRST.setCaption("复位信号（RESET）");
    Outputs.RadioGrpRST.setItems({"输出常低电平", "关闭输出(高阻)", "输出复位后关闭"});
    Outputs.RadioGrpRST.setItemIndex(0);

    // communication group
    Ports.GroupBoxCom.setCaption("通讯配置");
    Ports.LabelDev.setCaption("选择设备：");
    // Sorted, with a prompt text standing in until a port is chosen.
    Ports.ComboBoxCOM.setSorted(true);
    Ports.ComboBoxCOM.setText(kPortListPrompt);
    Ports.FreshBtn.setCaption("刷新列表");
    Ports.BitBtnFindDev.setCaption("连接设备");

    // right column
    Log.InfoPanel.setCaption("Device = ??????");
    Log.InfoPanel.setFontColour(kit::kRed);
    Log.InfoPanel.setBold(true);
    // All four gauges start at zero and disabled.
    for (kit::Gauge* g : {&Log.Gauge1, &Log.Gauge2, &Log.Gauge3, &Log.Gauge4}) {
        g->setProgress(0);
        g->setEnabled(false);
    }
    Log.ProductEdit.setVisible(false);

    // Four panels of widths 130, 130, 300 and 120; the third starts with no text.
    Status.StatusBar1.addPanel("文件校验和：", 130);
    Status.StatusBar1.addPanel("芯片校验和：", 130);
    Status.StatusBar1.addPanel("", 300);
    Status.StatusBar1.addPanel("联机计数器：0", 120);

    // The warning line is styled now but stays hidden until there is a warning to show.
    Status.WarningLine.setFontColour(kWarningColour);
    Status.WarningLine.setBold(true);
    Status.WarningLine.setVisible(false);
}

// Names come from the count before insertion: the first call sees size 0 and makes "N1", the next
// "N2", and so on; the caption "-" makes it a separator.
kit::MenuItem& MainWindowControls::Separator() {
    separators_.emplace_back("N" + std::to_string(separators_.size() + 1), "-");
    return separators_.back();
}

void MainWindowControls::BuildMenus() {
    // Menu-bar order is File, Command, Else, Help, View.
    Menus.MainMenu1.add(Menus.FileMenu);
    Menus.MainMenu1.add(Menus.CommandMenu);
    Menus.MainMenu1.add(Menus.ElseMenu);
    Menus.MainMenu1.add(Menus.HelpMenu);
    Menus.MainMenu1.add(Menus.ViewMenu);

    // Braced lists evaluate left to right, so the separators are created in menu order: File takes
    // N1 to N4, Command N5 to N9, Else N10 and N11. Pointers to earlier separators stay valid
    // while later ones are appended.
    for (kit::MenuItem* item : {&Menus.LoadObjectFile1, &Menus.LoadOptionByteFile1, &Menus.LoadOTPDataFile1,
                                &Separator(), &Menus.SaveMemorytoFile1, &Menus.SaveOptionByte1,
                                &Menus.SaveOTPDatatoFile1, &Separator(), &Menus.ShowOptionByte1, &Separator(),
                                &Menus.SavetoProjectFile1, &Menus.LoadFromProjectFile1, &Separator(), &Menus.Exit1})
        Menus.FileMenu.add(*item);
    for (kit::MenuItem* item :
         {&Menus.Download1, &Separator(), &Menus.AutoProgram1, &Separator(), &Menus.BlankCheck1, &Menus.EraseChip1,
          &Menus.Programming1, &Menus.Verification1, &Separator(), &Menus.ReadOptionByte1, &Menus.WriteOptionByte1,
          &Menus.WriteOTPMemory1, &Separator(), &Menus.ReadChipID1, &Menus.ReadChipMemory1, &Menus.ReadOTPMemory1,
          &Separator(), &Menus.DoFirmwareUpgrade1})
        Menus.CommandMenu.add(*item);
    Menus.ElseMenu.add(Menus.ReadAddress1);
    Menus.ElseMenu.add(Menus.RestProgrammer1);
    Menus.ElseMenu.add(Separator());
    Menus.ElseMenu.add(Menus.ProductionStatistics1);
    Menus.ElseMenu.add(Menus.ResetLimitCount1);
    Menus.ElseMenu.add(Separator());
    Menus.ElseMenu.add(Menus.UnlockStation1);
    Menus.ElseMenu.add(Menus.SetEngineerPassword1);
    // UnlockStation1 is in the Else menu but starts hidden.
    Menus.UnlockStation1.setVisible(false);
    Menus.HelpMenu.add(Menus.About1);
    Menus.ViewMenu.add(Menus.ProductionView1);
    Menus.ViewMenu.add(Menus.Stop1);

    // These OTP items stay in their menus while hidden, so CommandControls still returns them.
    for (kit::MenuItem* hidden :
         {&Menus.LoadOTPDataFile1, &Menus.SaveOTPDatatoFile1, &Menus.WriteOTPMemory1, &Menus.ReadOTPMemory1})
        hidden->setVisible(false);

    // Context menus hold their items the same way the menu bar does and are walked by
    // CommandControls too.
    Menus.PopupMenu2.add(Menus.ClearInformation1);
    Menus.PopupMenu2.add(Menus.CopytoCli1);
    Menus.PopupMenuOTP.add(Menus.LoadOTPData1);
}

// Returns the 11 button-bar buttons, then four other buttons, then the menu leaves, visible or
// not.
std::vector<kit::Control*> MainWindowControls::CommandControls() {
    std::vector<kit::Control*> out;
    for (kit::Button* b : Buttons.All()) out.push_back(b);
    for (kit::Button* b : {&Chip.DevButton, &Chip.ButtonOpt, &Ports.FreshBtn, &Ports.BitBtnFindDev}) out.push_back(b);
    // The menu leaves, walked from the menu bar and the context menus.
    std::vector<kit::MenuItem*> pending = {&Menus.MainMenu1, &Menus.PopupMenu2, &Menus.PopupMenuOTP};
    // A breadth-first walk using the vector as a queue: each menu is taken from the front, its
    // submenus go to the back and its leaves go out. MainMenu1's five children all have items, so
    // they are queued; FileMenu's 14 entries then give 10 leaves, with the four separators
    // skipped.
    while (!pending.empty()) {
        kit::MenuItem* menu = pending.front();
        pending.erase(pending.begin());
        for (kit::MenuItem* item : menu->items()) {
            // An item counts as a submenu only when it has items, so a menu left empty would be
            // returned as a command.
            if (!item->items().empty())
                pending.push_back(item);
            else if (!item->isSeparator())
                out.push_back(item);
        }
    }
    return out;
}

}  // namespace app
