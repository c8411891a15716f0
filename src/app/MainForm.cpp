#include "app/MainForm.h"

#include <filesystem>
#include <fstream>

#include "serial/ProgrammerPort.h"

namespace app {

namespace fs = std::filesystem;

MainForm::MainForm(MainFormEnv env) : env_(std::move(env)), guard_(env_.ui) {
    programFolder_ = env_.programFolder;
    if (!programFolder_.empty() && programFolder_.back() != '/') programFolder_ += '/';
    if (!env_.makePort)
        env_.makePort = [&events = env_.events](int) -> std::unique_ptr<serial::Port> {
            return serial::MakeProgrammerPort(events);
        };
    kit::Gauge* gauges[kChannelCount] = {&Gauge1, &Gauge2, &Gauge3, &Gauge4};
    for (int n = 1; n <= kChannelCount; ++n) {
        ports_[n - 1] = env_.makePort(n);
        channels_[n - 1].Number = n;
        channels_[n - 1].Port = ports_[n - 1].get();
        channels_[n - 1].Gauge = gauges[n - 1];
    }
    BuildControls();
    BuildMenus();
    WireHandlers();
    WirePortEvents();
    WireSettingsHandlers();
}

void MainForm::WirePortEvents() {
    for (int n = 1; n <= kChannelCount; ++n) {
        serial::Port* port = PortComm(n);
        if (!port) continue;
        port->OnReceiveData = [this, n](const uint8_t* data, uint16_t length) { PortCommReceiveData(n, data, length); };
        port->OnReceiveError = [this, n](uint32_t mask) { PortCommReceiveError(n, mask); };
        port->OnRequestHangup = [this, n] { PortCommRequestHangup(n); };
    }
}

MainForm::~MainForm() {
    for (auto& port : ports_)
        if (port) port->ClosePort();
}

void MainForm::ProcessEvents() {
    env_.events.drain([this](const kit::EventQueue::Event& event) { guard_.run(event); });
}

void MainForm::Timer1Timer() {}

// ---------------------------------------------------------------- log

void MainForm::AppendInfo(const std::string& text) { Messages().LogLine(text); }

void MainForm::AppendPlain(const std::string& text) { InfoMemo.append(text); }

// ---------------------------------------------------------------- start-up

void MainForm::FormShow() {
    PageControlSet.setActivePage(TabSheet2);
    AppendInfo("Hello! Rombex200ZOZ User!");
    AppendPlain("");

    std::error_code ignored;
    fs::create_directory(programFolder_ + "Log", ignored);

    OnlineCount = 0;
    for (int n = 1; n <= kChannelCount; ++n) {
        Channel& ch = channel(n);
        ch.ClearState();
        ch.Port = PortComm(n);
    }
    channels_[0].Gauge = &Gauge1;
    channels_[1].Gauge = &Gauge2;
    channels_[2].Gauge = &Gauge3;
    channels_[3].Gauge = &Gauge4;

    InitialWindowState();
    LoadFirmwareAtStartup();
    ConnectUnitsAtStartup();
}

void MainForm::InitialWindowState() {
    Config = ConfigState{};
    Config.RopEnable = 1;
    Image.ChipSelected = false;
    Image.ImageLoaded = false;
    Image.FileLoaded = false;
    ViewPageCtrl.setActivePage(ChipSett);

    for (kit::Grid* grid : {&HexViewer, &EEPDataView}) {
        grid->setColumnCount(18, 25);
        grid->setColumnWidth(17, 130);
        for (int i = 1; i <= 16; ++i) {
            static const char digits[] = "0123456789ABCDEF";
            grid->setHeaderCell(i, std::string("  ") + digits[i - 1]);
        }
    }
    HexViewer.setColumnWidth(0, 70);
    EEPDataView.setColumnWidth(0, 73);

    MCUNameEdit.setText("请选择目标MCU的型号...");
    TabSheetEEP.setTabVisible(false);
}

void MainForm::LoadFirmwareAtStartup() {
    const std::string path = programFolder_ + kFirmwareFileName;
    if (fs::exists(path)) {
        LoadFirmwareFile(path);
        return;
    }
    FirmwarePresent = false;
    AppendInfo("File of \"RombexZOZ.RFW\" not Found!");
    env_.ui.showMessage("文件\"RombexZOZ.RFW\"没有找到，请确认！");
}

void MainForm::LoadFirmwareFile(const std::string& /*path*/) {
    // Reading and checking the firmware file comes with the upgrade support.
}

void MainForm::ConnectUnitsAtStartup() {
    ScanPorts();
    FreshBtnClick();
    BitBtnFindDevClick();
}

// ---------------------------------------------------------------- closing

std::string MainForm::LogFileName() const {
    std::string name = "ZOZ_" + env_.clock.ShortDateText() + "_" + env_.clock.LongTimeText() + ".log";
    for (char& c : name)
        if (c == '-' || c == ':' || c == '/') c = '_';
    return name;
}

void MainForm::FormClose() {
    if (closed_) return;
    closed_ = true;
    for (auto& port : ports_)
        if (port && port->IsOpen()) port->ClosePort();

    const auto& lines = InfoMemo.lines();
    if (lines.size() <= 6) return;
    const std::string path = programFolder_ + "Log/" + LogFileName();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
    out.flush();
    if (!out) env_.ui.showMessage("Write Log File error!");
}

void MainForm::SpdBtnExitClick() {
    for (auto& port : ports_)
        if (port && port->IsOpen()) port->ClosePort();
    if (CloseMainWindow)
        CloseMainWindow();
    else
        FormClose();
}

// ---------------------------------------------------------------- small handlers

void MainForm::FormKeyPress(char key) {
    if (key == ' ' || key == '\r') AutoSpdBtnClick();
}

void MainForm::About1Click() { env_.ui.showAbout(); }

void MainForm::ClearInformation1Click() { InfoMemo.clear(); }

void MainForm::CopytoCli1Click() {
    if (!InfoMemo.selectedText().empty()) env_.ui.setClipboardText(InfoMemo.selectedText());
}

void MainForm::AutoSpdBtnClick() {
    AppendPlain("...........................................");
    ViewPageCtrl.setActivePage(ChipSett);
    if (!Image.ChipSelected) {
        env_.ui.showInformation("请选择并确认芯片型号！");
        return;
    }
    if (!Image.ImageLoaded) {
        env_.ui.showInformation("请加载目标文件！");
        return;
    }
    // Collecting the configuration and starting the channels come with the
    // operator commands.
}

}  // namespace app
