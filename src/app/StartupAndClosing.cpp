// The window's start-up when it is first shown, and its closing.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/MainForm.h"
#include "kit/System.h"
#include "kit/UniqueFile.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Lines the information log holds in memory; older ones wait in a file of
// the Log folder until the log is written out, so that a port flooding the
// log all shift cannot exhaust memory.
constexpr size_t kInfoMemoKeepLines = 10000;

}  // namespace

void MainForm::FormShow() {
    Controls.SettingsGroup.PageControlSet.setActivePage(Controls.SettingsGroup.TabSheet2);
    std::error_code ignored;
    fs::create_directory(programFolder_ + "Log", ignored);
    StartRunLog();
    AppendInfo("Hello! Rombex200ZOZ User!");
    AppendPlain("");
    ReportUncleanEnds();
    if (!env_.executableFolder.empty() && env_.executableFolder != programFolder_)
        AppendInfo("Program folder (Log, records, firmware file): " + programFolder_);
    Controls.Log.InfoMemo.setSpill(
        kInfoMemoKeepLines,
        std::make_shared<kit::LogSpill>(programFolder_ + "Log/ZOZ_spill_" + std::to_string(getpid()) + ".tmp"));
    LogSettings();

    State.OnlineCounter = 0;
    for (protocol::Channel& ch : channels_) ch.ClearState();

    InitialWindowState();
    ApplyLock();
    LoadFirmwareAtStartup();
    LoadUnitJobsAtStartup();
    Limit.Open();
    ConnectUnitsAtStartup();
}

void MainForm::FormShowWithoutUnits() {
    Controls.SettingsGroup.PageControlSet.setActivePage(Controls.SettingsGroup.TabSheet2);
    State.OnlineCounter = 0;
    for (protocol::Channel& ch : channels_) ch.ClearState();
    InitialWindowState();
    ApplyLock();
}

void MainForm::LogSettings() {
    const std::string summary = env_.settings.Summary();
    if (!summary.empty()) AppendInfo(summary);
    for (const std::string& problem : env_.settings.Problems) AppendInfo("Settings: " + problem);
    for (const std::string& line : Lock.StartupLines()) AppendInfo(line);
}

void MainForm::InitialWindowState() {
    State.Config = protocol::ConfigState{};
    State.Config.RopEnable = 1;
    State.Image.ChipSelected = false;
    State.Image.ImageLoaded = false;
    State.Image.FileLoaded = false;
    Controls.Views.ViewPageCtrl.setActivePage(Controls.Views.ChipSett);

    SetUpHexGrid(Controls.Views.HexViewer, image::kFlashAddressColumnWidth);
    SetUpHexGrid(Controls.Views.EEPDataView, image::kDataAddressColumnWidth);

    Controls.Chip.MCUNameEdit.setText(kChipNamePrompt);
    Controls.Views.TabSheetEEP.setTabVisible(false);
}

// Installed, the firmware file may be in the program folder or beside the
// executable. The demo's is in its own folder, and only there.
std::string MainForm::FirmwarePath() const {
    if (!env_.demoFirmwareFolder.empty()) return (fs::path(env_.demoFirmwareFolder) / kFirmwareFileName).string();
    for (const std::string& folder : {programFolder_, env_.executableFolder}) {
        if (folder.empty()) continue;
        const fs::path path = fs::path(folder) / kFirmwareFileName;
        if (fs::exists(path)) return path.string();
    }
    return (fs::path(programFolder_) / kFirmwareFileName).string();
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
    // The records still queued reach the disk before the program ends (a
    // bounded wait); what cannot goes to the emergency file, in the log.
    for (const std::string& line : ChipRecords.Close()) AppendInfo(line);

    // The log has been written as it came; a short one goes.
    const bool written = logFile_ != nullptr;
    if (!EndRunLog()) env_.ui.showMessage("Write Log File error!");
    if (written || Controls.Log.InfoMemo.lineCount() < kLogFileMinLines) return;
    // No file could be made at start-up: the log, written whole at the end.
    // Every run keeps its own log: a name in use (another run closed in the
    // same second) gets a number, and no log is ever replaced.
    std::string text;
    Controls.Log.InfoMemo.forEachLine([&text](const std::string& line) { text += kit::ToSystemText(line) + '\n'; });
    if (kit::WriteUniqueFile(programFolder_ + "Log/" + LogFileName(), text).error)
        env_.ui.showMessage("Write Log File error!");
}

void MainForm::SpdBtnExitClick() {
    CloseAllPorts();
    if (CloseMainWindow)
        CloseMainWindow();
    else
        FormClose();
}

}  // namespace app
