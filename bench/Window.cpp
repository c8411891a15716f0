// The main window under load, offscreen, built as the program builds it with
// --demo (four simulated units in the process, the demo operator on its
// timer), and measured against its goals:
//
//   a. the largest image the catalogue has, loaded through the open button
//      and shown in the hex view: time to the view's first paint (< 50 ms)
//   b. the information log after 100,000 lines: cost per line, painting
//      included, for the first, middle and last 1,000 (< 0.1 ms, flat)
//   c. the UI thread's processor time while the four units program chip
//      after chip (< 5 % of a core): the window's automatic programming
//      with a fresh chip in every socket each round, and the units' own
//      production after a download
//   d. resident memory with that image and those log lines (< 80 MB)
//
//   QT_QPA_PLATFORM=offscreen bench_window [SECONDS [PARTS [line-rate]]]
//
// SECONDS: the length of each programming run in c (default 30); PARTS: the
// letters of the parts to run (default abcd; d needs a and b). The demo
// units answer as fast as a pseudo-terminal carries bytes, several times a
// real line's pace; with line-rate the same four units keep a real unit's
// pace (1,000,000 baud, 11 bits a byte, a real unit's device times), which
// is what the UI thread sees on the production floor.
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/ChipSelectionForm.h"
#include "app/MainForm.h"
#include "chips/Catalogue.h"
#include "chips/ChipSelection.h"
#include "demo/DemoOperator.h"
#include "demo/DemoFirmware.h"
#include "demo/DemoUnits.h"
#include "gui/HouseFont.h"
#include "gui/MainWindow.h"
#include "gui/QtUi.h"
#include "image/IntelHex.h"
#include "kit/Clock.h"
#include "kit/EventQueue.h"
#include "sim/Simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// As the program's own timer.
constexpr int kDemoOperatorIntervalMs = 50;
constexpr int kLogLines = 100000;
constexpr int kLogBatch = 1000;
// Lines added per turn of the event loop: a busy line delivers a few at a
// time, and every turn may flush and paint.
constexpr int kLinesPerTurn = 10;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The UI thread's voluntary switches: each is a sleep in the event loop
// ended by a wake-up.
long ThreadSwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// VmRSS or VmHWM from /proc/self/status, in MB.
double StatusMB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::strtod(line.c_str() + key.size() + 1, nullptr) / 1024.0;
    return 0;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// The operator's answers: the file to open and the chip to choose; every
// other box is answered with its default button, as in a scripted run.
class BenchUi : public gui::QtUi {
public:
    BenchUi() { setScripted(&boxes_); }
    std::string nextFile;
    std::function<void(kit::DialogModel&)> chooseChip;

    kit::FileDialogResult openFile(const kit::FileDialogRequest& request) override {
        if (nextFile.empty()) return gui::QtUi::openFile(request);
        kit::FileDialogResult result{true, nextFile, 1};
        nextFile.clear();
        return result;
    }
    kit::ModalResult runModal(kit::DialogModel& dialog) override {
        if (!chooseChip) return gui::QtUi::runModal(dialog);
        chooseChip(dialog);
        chooseChip = nullptr;
        return kit::ModalResult::Ok;
    }

private:
    std::ostringstream boxes_;
};

// Runs the event loop as the program does (no busy polling) until done()
// holds or the time is up; done() is looked at every 50 ms.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    QEventLoop loop;
    QTimer check;
    bool met = done();
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        met = done();
        if (met || Clock::now() >= end) loop.quit();
    });
    if (!met) {
        check.start(50);
        loop.exec();
    }
    return met;
}

struct Bench {
    app::MainForm& form;
    gui::MainWindow& window;
    BenchUi& ui;
    sim::Simulator& units;

    template <class W>
    W* Widget(const kit::Control& model) {
        return window.findChild<W*>(QString::fromStdString(model.name()));
    }
    void Click(const kit::Control& button) {
        if (auto* w = Widget<QAbstractButton>(button)) w->click();
    }
    int Online() {
        int n = 0;
        for (protocol::Channel& ch : form.AllChannels()) n += ch.ChannelOnline ? 1 : 0;
        return n;
    }
    bool AllIdle() {
        for (protocol::Channel& ch : form.AllChannels())
            if (ch.Op.ChannelBusy) return false;
        return true;
    }
    int Succeeded() {
        int n = 0;
        for (protocol::Channel& ch : form.AllChannels()) n += ch.Op.ResultCode == 0 ? 1 : 0;
        return n;
    }
};

// Counts the paint events of the widget it filters.
struct PaintCounter : QObject {
    int& count;
    explicit PaintCounter(int& c) : count(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

chips::CatalogueEntry LargestChip() {
    const auto listing = chips::CatalogueListing();
    return *std::max_element(listing.begin(), listing.end(),
                             [](const auto& a, const auto& b) { return a.flashSizeKB < b.flashSizeKB; });
}

// a: the image loaded, then the hex view opened on it.
bool MeasureHexView(Bench& b, const std::string& chip, const std::string& programFolder, bool print) {
    const auto typed = chips::SelectTypedName(chip);
    b.ui.chooseChip = [&](kit::DialogModel&) { app::CommitTypedName(b.form.ChipSelFm(), chip, typed->seriesIndex); };
    b.Click(b.form.Controls.Chip.DevButton);
    if (!b.form.State.Image.ChipSelected) {
        std::fprintf(stderr, "the chip %s was not chosen\n", chip.c_str());
        return false;
    }
    const auto& image = b.form.State.Image;
    const size_t bytes = size_t{image.FlashEnd - image.FlashStart + 1};
    std::vector<uint8_t> data(bytes);
    std::mt19937 random(7);
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
    const std::string hex = programFolder + "image.hex";
    std::ofstream(hex, std::ios::binary) << image::WriteIntelHex(data, image.FlashStart, image.FlashStart,
                                                                 image.FlashEnd);

    auto* pages = b.Widget<QTabWidget>(b.form.Controls.Views.ViewPageCtrl);
    auto* view = b.Widget<QTableView>(b.form.Controls.Views.HexViewer);
    int paints = 0;
    PaintCounter counter(paints);
    view->viewport()->installEventFilter(&counter);

    // The load lands on the chip page, as the window does.
    b.ui.nextFile = hex;
    const auto t0 = Clock::now();
    b.Click(b.form.Controls.Buttons.SpdBtnOpen);
    const auto loaded = Clock::now();
    QCoreApplication::processEvents();
    const auto settled = Clock::now();
    if (!image.ImageLoaded || b.form.LastFileError) {
        std::fprintf(stderr, "the image was not loaded\n");
        return false;
    }
    // The operator opens the hex view.
    paints = 0;
    const auto t1 = Clock::now();
    pages->setCurrentIndex(1);
    while (paints == 0 && Clock::now() - t1 < std::chrono::seconds(5)) QCoreApplication::processEvents();
    const auto painted = Clock::now();
    // And jumps to the last rows.
    paints = 0;
    const auto t2 = Clock::now();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    while (paints == 0 && Clock::now() - t2 < std::chrono::seconds(5)) QCoreApplication::processEvents();
    const auto paintedEnd = Clock::now();
    view->viewport()->removeEventFilter(&counter);

    const double open = Ms(painted - t1);
    pages->setCurrentIndex(0);
    QCoreApplication::processEvents();
    if (!print) return true;
    std::printf("a. hex view: %s, %zu KB Flash (the largest in the catalogue), Intel HEX of %.1f MB, %d rows\n",
                chip.c_str(), bytes / 1024, static_cast<double>(fs::file_size(hex)) / 1e6, view->model()->rowCount());
    std::printf("   load (file read, parse, summary, view model): %.1f ms; window's own work after it: %.1f ms\n",
                Ms(loaded - t0), Ms(settled - loaded));
    const double total = Ms(settled - t0) + open;
    std::printf("   hex view opened -> first paint: %.1f ms\n", open);
    std::printf("   load, then the hex view opened -> first paint: %.1f ms  (goal < 50 ms: %s)\n", total,
                Verdict(total < 50));
    std::printf("   jump to the last row -> paint: %.1f ms\n", Ms(paintedEnd - t2));
    return true;
}

// b: 100,000 lines through the form's log, a few per turn of the event loop.
void MeasureLog(Bench& b) {
    auto* memo = b.Widget<QPlainTextEdit>(b.form.Controls.Log.InfoMemo);
    int paints = 0;
    PaintCounter counter(paints);
    memo->viewport()->installEventFilter(&counter);
    QCoreApplication::processEvents();

    bool edited = false;
    QObject::connect(memo->document(), &QTextDocument::contentsChange, memo, [&edited] { edited = true; });
    std::vector<double> perLine, cpuPerLine;  // ms per line, one per batch
    const double cpu0 = ThreadCpuSeconds();
    const auto start = Clock::now();
    for (int batch = 0; batch < kLogLines / kLogBatch; ++batch) {
        const auto t = Clock::now();
        const double cpu = ThreadCpuSeconds();
        for (int i = 0; i < kLogBatch; i += kLinesPerTurn) {
            for (int j = 0; j < kLinesPerTurn; ++j)
                b.form.AppendInfo("芯片1 ：log line " + std::to_string(batch * kLogBatch + i + j) +
                                  " Channel 1 : Progrmming Completed : Successed!");
            QCoreApplication::processEvents();
        }
        // Until the batch's last line is in the widget and painted; the
        // widget's text is looked at only after it changed.
        const QString last = QStringLiteral(" %1 Channel").arg((batch + 1) * kLogBatch - 1);
        while (Clock::now() - t < std::chrono::seconds(10)) {
            if (edited) {
                edited = false;
                if (memo->document()->lastBlock().text().contains(last)) break;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QCoreApplication::processEvents();
        perLine.push_back(Ms(Clock::now() - t) / kLogBatch);
        cpuPerLine.push_back((ThreadCpuSeconds() - cpu) * 1000 / kLogBatch);
    }
    const double wall = Ms(Clock::now() - start);
    const double cpu = (ThreadCpuSeconds() - cpu0) * 1000;
    memo->viewport()->removeEventFilter(&counter);

    const auto figures = [](const std::vector<double>& v) {
        return std::array<double, 4>{v.front(), v[v.size() / 2], v.back(), *std::max_element(v.begin(), v.end())};
    };
    const auto w = figures(perLine), c = figures(cpuPerLine);
    std::printf(
        "b. log: %d lines, %d per turn of the event loop, %d paints of the log; the model keeps %zu lines, "
        "the widget %d blocks\n",
        kLogLines, kLinesPerTurn, paints, b.form.Controls.Log.InfoMemo.lines().size(), memo->blockCount());
    std::printf(
        "   ms per line, wall until shown (with the log's 50 ms pacing): first 1,000 %.4f, middle %.4f, "
        "last %.4f, worst batch %.4f\n",
        w[0], w[1], w[2], w[3]);
    std::printf(
        "   ms per line, UI-thread CPU: first 1,000 %.4f, middle %.4f, last %.4f, worst batch %.4f  "
        "(goal < 0.1 ms, flat: %s)\n",
        c[0], c[1], c[2], c[3], Verdict(c[3] < 0.1 && c[2] < 2 * c[0] + 0.01));
    std::printf("   UI-thread CPU ms per line, every tenth batch:");
    for (size_t i = 0; i < cpuPerLine.size(); i += 10) std::printf(" %.4f", cpuPerLine[i]);
    std::printf("\n   all %d lines shown: %.0f ms wall, %.0f ms UI-thread CPU\n", kLogLines, wall, cpu);
}

// c: the units program chip after chip; the UI thread's share of a core.
struct Share {
    double wall = 0, cpu = 0;
    int chips = 0, good = 0;
    long wakeups = 0;
};

// Starts a measured span.
struct Span {
    double cpu0 = ThreadCpuSeconds();
    long switches0 = ThreadSwitches();
    Clock::time_point start = Clock::now();
    void End(Share& s) const {
        s.wall = std::chrono::duration<double>(Clock::now() - start).count();
        s.cpu = ThreadCpuSeconds() - cpu0;
        s.wakeups = ThreadSwitches() - switches0;
    }
};

void PrintShare(const char* what, const Share& s) {
    const double percent = s.wall > 0 ? 100 * s.cpu / s.wall : 0;
    std::printf(
        "   %s: %d chips (%d good) in %.1f s; UI thread %.2f s CPU = %.2f %% of a core  (goal < 5 %%: %s), "
        "%.0f wake-ups/s\n",
        what, s.chips, s.good, s.wall, s.cpu, percent, Verdict(percent < 5),
        s.wall > 0 ? static_cast<double>(s.wakeups) / s.wall : 0.0);
}

Share MeasureIdle(std::chrono::seconds span) {
    Share s;
    const Span measured;
    RunUntil([] { return false; }, span);
    measured.End(s);
    return s;
}

// The window's automatic programming, round after round, a fresh blank chip
// in every socket before each.
Share MeasureAutoProgramming(Bench& b, std::chrono::seconds span) {
    Share s;
    const Span measured;
    while (Clock::now() - measured.start < span) {
        for (int u = 0; u < b.units.UnitCount(); ++u) {
            b.units.Remove(u);
            b.units.Insert(u);
        }
        b.Click(b.form.Controls.Buttons.AutoSpdBtn);
        if (!RunUntil([&] { return b.AllIdle(); }, std::chrono::minutes(5))) {
            std::fprintf(stderr, "automatic programming did not end\n");
            break;
        }
        s.chips += 4;
        s.good += b.Succeeded();
    }
    measured.End(s);
    return s;
}

// The demo line: a download, then the units program the chips the demo
// operator puts in, by themselves, and report each.
Share MeasureProduction(Bench& b, std::chrono::seconds span) {
    Share s;
    b.Click(b.form.Controls.Buttons.SpdBtnDownLoad);
    if (!RunUntil([&] { return b.AllIdle(); }, std::chrono::minutes(5)) || b.Succeeded() != 4) {
        std::fprintf(stderr, "the download did not succeed on every unit\n");
        return s;
    }
    const auto& counted = b.form.Production;
    const uint64_t good0 = counted.TotalGood, fail0 = counted.TotalFail;
    const Span measured;
    RunUntil([] { return false; }, span);
    measured.End(s);
    s.good = static_cast<int>(counted.TotalGood - good0);
    s.chips = s.good + static_cast<int>(counted.TotalFail - fail0);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const std::chrono::seconds span{argc > 1 ? std::max(1, std::atoi(argv[1])) : 30};
    const std::string parts = argc > 2 ? argv[2] : "abcd";
    const auto part = [&parts](char p) { return parts.find(p) != std::string::npos; };
    const bool lineRate = argc > 3 && std::string(argv[3]) == "line-rate";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    char pattern[] = "/tmp/bench_window.XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const std::string programFolder = folder.string() + "/";
    int status = 0;
    {
        // As gui/main.cpp builds the program with --demo.
        int qtArgc = 1;
        QApplication application(qtArgc, argv);
        QApplication::setApplicationName(QString::fromUtf8(app::kAppTitle));
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        gui::UseHouseFont(application);
        const double rssStart = StatusMB("VmRSS");

        BenchUi ui;
        kit::EventQueue events;
        kit::SystemClock clock;
        app::MainFormEnv env{ui, events, clock, programFolder, {}, programFolder};
        // The demo's units, or the same units at a real line's pace.
        std::optional<demo::DemoUnits> demoUnits;
        std::optional<sim::Simulator> pacedUnits;
        if (lineRate) {
            sim::SimulatorOptions options;
            options.dir = folder / "units";
            options.lineRate = true;
            options.times = sim::DeviceTimes::RealUnit();
            pacedUnits.emplace(options);
            pacedUnits->Start();
            demo::WriteFirmwareIfAbsent(programFolder + app::kFirmwareFileName, sim::kDefaultVersion);
            env.ports = app::PortsMatching(events, pacedUnits->Dir().string() + "/" + sim::kPortPrefix + "*");
        } else {
            demoUnits.emplace(programFolder, demo::DemoTransport::PseudoTerminals);
            env.ports = app::PortsMatching(events, demoUnits->PortPattern());
        }
        sim::Simulator& units = lineRate ? *pacedUnits : *demoUnits->Units();
        demo::DemoOperator demoOperator(units);
        app::MainForm form(env);
        const kit::Connection reports = form.Signals.Reported.connect(
            [&demoOperator](const protocol::Channel& channel, const protocol::ReportFrame& frame) {
                demoOperator.Reported(channel.Number, frame);
            });
        gui::MainWindow window(form);
        ui.setParentWindow(&window);
        QTimer demoTimer;
        QObject::connect(&demoTimer, &QTimer::timeout, &window,
                         [&form, &demoOperator] { form.Invoke([&] { demoOperator.Tick(form.AllChannels()); }); });
        demoTimer.start(kDemoOperatorIntervalMs);
        window.show();

        Bench b{form, window, ui, units};
        if (!RunUntil([&] { return window.startupDone() && b.Online() == 4; }, std::chrono::seconds(20))) {
            std::fprintf(stderr, "the window did not start or the demo units did not come online\n");
            return 1;
        }
        const double rssShown = StatusMB("VmRSS");
        std::printf("window shown with four %s units online: RSS %.1f MB (%.1f MB before the window)\n",
                    lineRate ? "line-rate" : "demo", rssShown, rssStart);

        // The image is loaded for every part: c programs it.
        const chips::CatalogueEntry chip = LargestChip();
        if (!MeasureHexView(b, std::string(chip.typeName), programFolder, part('a'))) return 1;
        if (part('b')) MeasureLog(b);
        if (part('d') && part('a') && part('b')) {
            const double rss = StatusMB("VmRSS");
            std::printf("d. RSS with the image loaded and %d log lines: %.1f MB, peak %.1f MB  (goal < 80 MB: %s)\n",
                        kLogLines, rss, StatusMB("VmHWM"), Verdict(rss < 80));
        }
        if (part('c')) {
            std::printf("c. UI-thread CPU while the four %s units program, %s\n",
                        lineRate ? "line-rate (1,000,000 baud, real device times)" : "demo",
                        std::string(chip.typeName).c_str());
            PrintShare("idle, for comparison (units online, nothing running)", MeasureIdle(std::chrono::seconds(5)));
            const Share autoShare = MeasureAutoProgramming(b, span);
            PrintShare("automatic programming by the window", autoShare);
            const Share production = MeasureProduction(b, span);
            PrintShare("the units' own production after a download", production);
            if (autoShare.chips == 0 || production.chips == 0) status = 1;
        }
        std::printf("RSS at the end: %.1f MB, peak %.1f MB\n", StatusMB("VmRSS"), StatusMB("VmHWM"));

        window.close();
        QCoreApplication::processEvents();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}
