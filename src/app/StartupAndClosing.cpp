// The window's start-up when it is first shown, and its closing.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/MainForm.h"
#include "kit/System.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr size_t kLogFileMinLines = 7;  // a log of six lines or fewer is not kept
// Lines the information log holds in memory; older ones wait in a file of
// the Log folder until the log is written out, so that a port flooding the
// log all shift cannot exhaust memory.
constexpr size_t kInfoMemoKeepLines = 10000;

}  // namespace

void MainForm::FormShow() {
    PageControlSet.setActivePage(TabSheet2);
    AppendInfo("Hello! Rombex200ZOZ User!");
    AppendPlain("");

    std::error_code ignored;
    fs::create_directory(programFolder_ + "Log", ignored);
    if (!env_.executableFolder.empty() && env_.executableFolder != programFolder_)
        AppendInfo("Program folder (Log, records, firmware file): " + programFolder_);
    InfoMemo.setSpill(kInfoMemoKeepLines, std::make_shared<kit::LogSpill>(programFolder_ + "Log/ZOZ_spill_" +
                                                                          std::to_string(getpid()) + ".tmp"));
    LogSettings();

    State.OnlineCounter = 0;
    for (protocol::Channel& ch : channels_) ch.ClearState();

    InitialWindowState();
    LoadFirmwareAtStartup();
    LoadUnitJobsAtStartup();
    ConnectUnitsAtStartup();
}

void MainForm::LogSettings() {
    const std::string summary = env_.settings.Summary();
    if (!summary.empty()) AppendInfo(summary);
    for (const std::string& problem : env_.settings.Problems) AppendInfo("Settings: " + problem);
}

void MainForm::InitialWindowState() {
    State.Config = protocol::ConfigState{};
    State.Config.RopEnable = 1;
    State.Image.ChipSelected = false;
    State.Image.ImageLoaded = false;
    State.Image.FileLoaded = false;
    ViewPageCtrl.setActivePage(ChipSett);

    SetUpHexGrid(HexViewer, image::kFlashAddressColumnWidth);
    SetUpHexGrid(EEPDataView, image::kDataAddressColumnWidth);

    MCUNameEdit.setText(kChipNamePrompt);
    TabSheetEEP.setTabVisible(false);
}

// Installed, the firmware file may be in the program folder or beside the
// executable.
std::string MainForm::FirmwarePath() const {
    std::string beside = env_.executableFolder;
    if (!beside.empty() && beside.back() != '/') beside += '/';
    for (const std::string& folder : {programFolder_, beside})
        if (!folder.empty() && fs::exists(folder + kFirmwareFileName)) return folder + kFirmwareFileName;
    return programFolder_ + kFirmwareFileName;
}

void MainForm::LoadFirmwareAtStartup() {
    const std::string path = FirmwarePath();
    if (fs::exists(path)) {
        LoadFirmwareFile(path);
        return;
    }
    State.FirmwarePresent = false;
    AppendInfo("File of \"RombexZOZ.RFW\" not Found!");
    env_.ui.showMessage("文件\"RombexZOZ.RFW\"没有找到，请确认！");
}

void MainForm::ConnectUnitsAtStartup() {
    ScanPorts();
    FreshBtnClick();
    BitBtnFindDevClick();
}

std::string MainForm::LogFileName() const {
    std::string name = "ZOZ_" + env_.clock.ShortDateText() + "_" + env_.clock.LongTimeText() + ".log";
    for (char& c : name)
        if (c == '-' || c == ':' || c == '/') c = '_';
    return name;
}

void MainForm::FormClose() {
    if (closed_) return;
    closed_ = true;
    CloseAllPorts();

    if (InfoMemo.lineCount() < kLogFileMinLines) return;
    const std::string path = programFolder_ + "Log/" + LogFileName();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    InfoMemo.forEachLine([&out](const std::string& line) { out << kit::ToSystemText(line) << '\n'; });
    out.flush();
    if (!out) env_.ui.showMessage("Write Log File error!");
}

void MainForm::SpdBtnExitClick() {
    CloseAllPorts();
    if (CloseMainWindow)
        CloseMainWindow();
    else
        FormClose();
}

}  // namespace app
