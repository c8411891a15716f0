// The Rombex200ZOZ Programmer Wizard: the main window on Qt.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QStyleFactory>
#include <QTimer>
#include <cstdlib>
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
#include "gui/CloseOnSignals.h"
#include "gui/HouseFont.h"
#include "gui/MainWindow.h"
#include "gui/QtUi.h"
#include "gui/Screenshot.h"
#include "kit/Clock.h"
#include "kit/EventQueue.h"
#include "kit/System.h"
#include "kit/Version.h"

namespace {

// How often the demo operator looks at the channels and its sockets.
constexpr int kDemoOperatorIntervalMs = 50;

// Qt aborts with a core dump when no platform can start; tell the operator
// in one line instead, before the application object exists.
bool DisplayFound() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return (platform != nullptr && *platform != '\0') || kit::DisplayAvailable();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The settings files; the start-up logs what they gave.
    app::Settings settings = app::LoadSettings();
    const std::string portsDefault = app::DefaultPortPattern(std::getenv("ROMBEX_PORTS"), settings);
    const app::AppOptionsResult parsed = app::ParseAppOptions(args, portsDefault.c_str());
    const std::string program = argc > 0 ? argv[0] : "rombexzoz";
    if (!parsed.ok()) {
        std::cerr << program << ": " << parsed.error << "\n" << app::AppUsage(program);
        return 2;
    }
    const app::AppOptions& options = parsed.options;
    if (options.help) {
        std::cout << app::AppUsage(program);
        return 0;
    }
    if (options.version) {
        std::cout << kit::VersionText("rombexzoz") << '\n';
        return 0;
    }

    if (!DisplayFound()) {
        std::cerr << program
                  << ": no display found (DISPLAY and WAYLAND_DISPLAY are unset); run it under a virtual display "
                     "(xvfb-run scripts/run --demo) or without one: QT_QPA_PLATFORM=offscreen with --screenshot FILE\n";
        return 2;
    }

    // Qt sees none of the program's own options.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(QString::fromUtf8(app::kAppTitle));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/rombexzoz.png")));
    gui::UseHouseFont(application);

    gui::QtUi boxes;
    if (!options.screenshotFile.empty()) boxes.setScripted(&std::cerr);
    // The form's Ui: boxes, or notices while the production view is the active face.
    app::ProductionUi ui(boxes);
    kit::EventQueue events;
    kit::SystemClock clock;
    const app::ProgramPlace place =
        app::ChooseProgramFolder(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    const std::string& programFolder = place.Folder;
    app::MainFormEnv env{ui, events, clock, programFolder, {}, place.ExecutableFolder, std::move(settings)};
    // --demo: simulated units in this process, ended after the form.
    std::unique_ptr<demo::DemoUnits> demoUnits;
    if (options.demo) {
        try {
            demoUnits = std::make_unique<demo::DemoUnits>(programFolder);
        } catch (const std::exception& e) {
            std::cerr << program << ": cannot start the simulated units: " << e.what() << "\n";
            return 1;
        }
        env.demoFirmwareFolder = demoUnits->FirmwareFolder();
        if (!demoUnits->FirmwareProblem().empty()) std::cerr << program << ": " << demoUnits->FirmwareProblem() << "\n";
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
    gui::MainWindow window(form);
    boxes.setParentWindow(&window);
    window.useFaces(&ui);
    gui::CloseOnSignals(window);
    QTimer demoTimer;
    if (demoOperator) {
        QObject::connect(&demoTimer, &QTimer::timeout, &window,
                         [&form, &demoOperator] { form.Invoke([&] { demoOperator->Tick(form.AllChannels()); }); });
        demoTimer.start(kDemoOperatorIntervalMs);
    }

    int exitCode = 0;
    if (!options.screenshotFile.empty())
        gui::ScheduleScreenshot(window, QString::fromStdString(options.screenshotFile), options.screenshotDelayMs,
                                exitCode, options.production);
    window.show();
    if (options.production) window.showProduction();
    const int loopResult = application.exec();
    return exitCode != 0 ? exitCode : loopResult;
}
