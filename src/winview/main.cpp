// The Rombex200ZOZ Programmer Wizard: the main window on Win32.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <iostream>
#include <memory>
#include <optional>

#include "app/AppOptions.h"
#include "app/MainForm.h"
#include "app/ProductionUi.h"
#include "app/ProgramFolder.h"
#include "app/Settings.h"
#include "demo/DemoOperator.h"
#include "demo/DemoUnits.h"
#include "kit/Clock.h"
#include "kit/EventQueue.h"
#include "kit/System.h"
#include "kit/TerminationSignals.h"
#include "kit/Version.h"
#include "winview/MainWindow.h"
#include "winview/Png.h"
#include "winview/SideWindows.h"
#include "winview/WinUi.h"
#include "winview/Win32.h"
// After the Windows headers.
#include <shellapi.h>

namespace {

// How often the demo operator looks at the channels and its sockets.
constexpr UINT kDemoOperatorIntervalMs = 50;
// How often a termination request (Ctrl+C, the console closing) is looked for.
constexpr UINT kSignalPollMs = 200;

// The program's arguments, UTF-8, without the program's name.
std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words) return args;
    for (int i = 1; i < count; ++i) args.push_back(winview::Narrow(words[i]));
    LocalFree(words);
    return args;
}

// Binds the C library's descriptor to a standard handle the program was
// given (its output redirected to a file or a pipe); false without one.
bool UseGivenHandle(DWORD which, int fd, FILE* stream) {
    HANDLE handle = GetStdHandle(which);
    if (!handle || handle == INVALID_HANDLE_VALUE || GetFileType(handle) == FILE_TYPE_UNKNOWN) return false;
    if (_get_osfhandle(fd) == -1) {
        const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_TEXT);
        if (opened < 0 || _dup2(opened, fd) != 0) return false;
        if (opened != fd) _close(opened);
    }
    setvbuf(stream, nullptr, fd == 2 ? _IONBF : _IOLBF, 1024);
    return true;
}

// A window program has no console of its own: what it prints goes where
// its output was redirected, else to the console it was started from.
void UseStartingConsole() {
    static bool done = false;
    if (done) return;
    done = true;
    const bool out = UseGivenHandle(STD_OUTPUT_HANDLE, 1, stdout);
    const bool err = UseGivenHandle(STD_ERROR_HANDLE, 2, stderr);
    if ((!out || !err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!out) std::freopen("CONOUT$", "w", stdout);
        if (!err) std::freopen("CONOUT$", "w", stderr);
    }
    std::cout.clear();
    std::cerr.clear();
    kit::PrepareConsole();
}

// A timer of the UI thread running a function, for as long as it lives.
class Every {
public:
    Every(UINT ms, std::function<void()> run) : run_(std::move(run)) {
        instances()[id_ = SetTimer(nullptr, 0, ms, &Every::Fire)] = this;
    }
    ~Every() {
        KillTimer(nullptr, id_);
        instances().erase(id_);
    }
    Every(const Every&) = delete;
    Every& operator=(const Every&) = delete;

private:
    static std::map<UINT_PTR, Every*>& instances() {
        static std::map<UINT_PTR, Every*> all;
        return all;
    }
    static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
        auto found = instances().find(id);
        if (found != instances().end()) found->second->run_();
    }
    UINT_PTR id_ = 0;
    std::function<void()> run_;
};

}  // namespace

int main() {
    const std::vector<std::string> args = Arguments();
    // The settings files; the start-up logs what they gave.
    app::Settings settings = app::LoadSettings();
    const std::string portsDefault = app::DefaultPortPattern(std::getenv("ROMBEX_PORTS"), settings);
    const app::AppOptionsResult parsed = app::ParseAppOptions(args, portsDefault.c_str());
    const std::string program = "rombexzoz";
    if (!parsed.ok()) {
        UseStartingConsole();
        std::cerr << program << ": " << parsed.error << "\n" << app::AppUsage(program);
        return 2;
    }
    const app::AppOptions& options = parsed.options;
    if (options.help) {
        UseStartingConsole();
        std::cout << app::AppUsage(program) << std::flush;
        return 0;
    }
    if (options.version) {
        UseStartingConsole();
        std::cout << kit::VersionText("rombexzoz") << std::endl;
        return 0;
    }
    if (!options.screenshotFile.empty()) UseStartingConsole();

    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);  // as the manifest says
    winview::InitControls();

    winview::WinUi boxes;
    if (!options.screenshotFile.empty()) boxes.setScripted(&std::cerr);
    // The form's Ui: boxes, or notices while the production view is the active face.
    app::ProductionUi ui(boxes);
    kit::EventQueue events;
    kit::SystemClock clock;
    const app::ProgramPlace place = app::ChooseProgramFolder(app::ExecutableFolder());
    const std::string& programFolder = place.Folder;
    app::MainFormEnv env{ui, events, clock, programFolder, {}, place.ExecutableFolder, std::move(settings)};
    // --demo: simulated units in this process, ended after the form.
    std::unique_ptr<demo::DemoUnits> demoUnits;
    if (options.demo) {
        try {
            demoUnits = std::make_unique<demo::DemoUnits>(programFolder);
        } catch (const std::exception& e) {
            UseStartingConsole();
            std::cerr << program << ": cannot start the simulated units: " << e.what() << "\n";
            return 1;
        }
        env.demoFirmwareFolder = demoUnits->FirmwareFolder();
        if (!demoUnits->FirmwareProblem().empty()) {
            UseStartingConsole();
            std::cerr << program << ": " << demoUnits->FirmwareProblem() << "\n";
        }
    }
    // The only place that chooses the machine's own serial ports.
    if (demoUnits)
        env.ports = demoUnits->Ports(events);
    else
        env.ports =
            options.portPattern.empty() ? app::UsbSerialPorts(events) : app::PortsMatching(events, options.portPattern);

    // The demo line's operator feeds the units chips after each download,
    // for as long as the program runs.
    std::optional<demo::DemoOperator> demoOperator;
    if (demoUnits) demoOperator.emplace(*demoUnits);

    app::MainForm form(env);
    kit::Connection demoReports;
    if (demoOperator)
        demoReports = form.Signals.Reported.connect(
            [&demoOperator](const protocol::Channel& channel, const protocol::ReportFrame& frame) {
                demoOperator->Reported(channel.Number, frame);
            });
    winview::MainWindow window(form);
    window.quitWhenClosed(true);
    boxes.setParentWindow(window.handle());
    window.useFaces(&ui);
    // The statistics window and the production view, as the form asks.
    winview::SideWindows sideWindows(form, &ui, window.handle());

    // Ctrl+C or the console closing: closes without asking.
    std::shared_ptr<kit::TerminationSignals> signals;
    try {
        signals = std::make_shared<kit::TerminationSignals>(kit::TerminationSignals::Second::Queued);
    } catch (const std::exception&) {
    }
    std::optional<Every> signalPoll;
    if (signals)
        signalPoll.emplace(kSignalPollMs, [&] {
            if (const auto caught = signals->Drain()) window.closeWithoutAsking(caught.name);
        });
    std::optional<Every> demoTimer;
    if (demoOperator)
        demoTimer.emplace(kDemoOperatorIntervalMs,
                          [&form, &demoOperator] { form.Invoke([&] { demoOperator->Tick(form.AllChannels()); }); });

    // --screenshot: once the start-up is done and the delay has passed, the
    // window as it looks goes to the file and the program ends.
    int exitCode = 0;
    std::optional<Every> screenshot;
    bool screenshotTaken = false;
    if (!options.screenshotFile.empty()) {
        window.onStartupDone = [&] {
            screenshot.emplace(std::max(1, options.screenshotDelayMs), [&] {
                if (screenshotTaken || !IsWindow(window.handle())) return;
                screenshotTaken = true;
                int width = 0, height = 0;
                // --production: the production view is what is shown.
                winview::ProductionWindow* production = options.production ? sideWindows.production() : nullptr;
                const std::vector<uint8_t> picture =
                    production ? production->capture(width, height) : window.capture(width, height);
                std::string error;
                if (!winview::WritePng(options.screenshotFile, picture, width, height, error)) {
                    std::cerr << "cannot write the screenshot " << options.screenshotFile << ": " << error << std::endl;
                    exitCode = 1;
                }
                // Once is enough: the window closes (the form may ask first
                // in an interactive run; a scripted one answers itself).
                PostMessageW(window.handle(), WM_CLOSE, 0, 0);
            });
        };
    }
    window.show();
    if (options.production) sideWindows.showProduction();
    const int loopResult = winview::RunMessageLoop(window);
    return exitCode != 0 ? exitCode : loopResult;
}
