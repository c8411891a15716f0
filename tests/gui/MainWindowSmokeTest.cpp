// The Qt view on the offscreen platform: the window as the form model
// describes it, and operator actions reaching the model's handlers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "app/MainForm.h"
#include "gui/FileFilter.h"
#include "gui/KeyPreview.h"
#include "gui/MainWindow.h"
#include "gui/Observe.h"
#include "gui/QtUi.h"
#include "protocol/OperationState.h"
#include "gui/SpinEditWidget.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

using testing_support::FixedClock;
using testing_support::ScriptedUi;
using testing_support::TempDir;

// Runs the event loop until the condition holds or two seconds have passed.
bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 2000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Creates the QApplication once per program; later suites find qApp set and skip this.
        if (qApp) return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_gui";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives as long as the test program
    }

    void Start() {
        // Showing the window starts the form's startup; the wait returns once startupDone reports
        // it has run.
        window.show();
        ASSERT_TRUE(WaitFor([this] { return window.startupDone(); }));
    }
    template <class W>
    W* Widget(const kit::Control& model) {
        // Widgets are found by the object name matching their model control's name.
        auto* w = window.findChild<W*>(QString::fromStdString(model.name()));
        EXPECT_NE(w, nullptr) << model.name();
        return w;
    }
    void PressKey(QWidget* target, Qt::Key key) {
        // Only a press is sent: Space carries a blank as text, any other key a carriage return.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : "\r");
        QApplication::sendEvent(target, &press);
    }

    TempDir dir;
    ScriptedUi ui;
    kit::EventQueue events;
    FixedClock clock;
    app::MainForm form{app::MainFormEnv{ui, events, clock, dir.folder(), testing_support::NoPorts()}};
    gui::MainWindow window{form};
};

TEST_F(MainWindowTest, ShowsTheModelsWindowAndRunsStartUpOnce) {
    Start();
    EXPECT_EQ(window.windowTitle(), "Rombex200ZOZ Programmer Wizard");
    // 889 by 572 is the client area; the menu bar's height is taken off before comparing.
    EXPECT_EQ(window.width(), 889);
    EXPECT_EQ(window.height() - window.menuBar()->height(), 572);
    // Startup reports the missing firmware file exactly once.
    EXPECT_EQ(ui.texts("message"), (std::vector<std::string>{"文件\"RombexZOZ.RFW\"没有找到，请确认！"}));

    auto* pages = Widget<QTabWidget>(form.Controls.Views.ViewPageCtrl);
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->tabText(1), "Main Flash");
    EXPECT_TRUE(pages->isTabVisible(0));
    EXPECT_FALSE(pages->isTabVisible(2));  // "OTP Data"
    // The settings pages open at index 1, not on the first page.
    EXPECT_EQ(Widget<QTabWidget>(form.Controls.SettingsGroup.PageControlSet)->currentIndex(), 1);

    EXPECT_FALSE(Widget<QToolButton>(form.Controls.Buttons.SpdBtnLdPrj)->isVisible());
    EXPECT_TRUE(Widget<QToolButton>(form.Controls.Buttons.AutoSpdBtn)->isVisible());
    EXPECT_EQ(Widget<QToolButton>(form.Controls.Buttons.SpdBtnErase)->toolTip(), "在线擦除目标MCU Flash");
    EXPECT_FALSE(Widget<QCheckBox>(form.Controls.Chip.ChkBoxEnROP)->isVisible());
    EXPECT_FALSE(Widget<QWidget>(form.Controls.Log.Gauge3)->isEnabled());

    const auto panels = window.statusBar()->findChildren<QLabel*>();
    // Four status panels; the third is fixed at 300 pixels and the fourth shows the online counter
    // at 0.
    ASSERT_EQ(panels.size(), 4);
    EXPECT_EQ(panels[3]->text(), "联机计数器：0");
    EXPECT_EQ(panels[2]->width(), 300);

    // The warning line: hidden while empty, shows the most important warning.
    auto* warning = Widget<QLabel>(form.Controls.Status.WarningLine);
    EXPECT_FALSE(warning->isVisible());
    form.Warnings.Set(app::WarningSource::SerialNumbers, "serial numbers collide");
    form.Warnings.Set(app::WarningSource::ImageOutsideChip, "image holds data outside the chip");
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(), "image holds data outside the chip");
    form.Warnings.Clear(app::WarningSource::ImageOutsideChip);
    form.Warnings.Clear(app::WarningSource::SerialNumbers);
    // The line hides again once both sources are cleared.
    EXPECT_FALSE(warning->isVisible());

    auto* memo = Widget<QPlainTextEdit>(form.Controls.Log.InfoMemo);
    // Startup leaves three blocks in the log: the greeting, an empty line and one more.
    ASSERT_TRUE(WaitFor([&] { return memo->blockCount() == 3; }));
    // The time 14:03:59 comes from the FixedClock.
    EXPECT_EQ(memo->document()->findBlockByNumber(0).text(), "> 14:03:59 Hello! Rombex200ZOZ User!");
    EXPECT_EQ(memo->document()->findBlockByNumber(1).text(), "");

    window.hide();
    window.show();
    // Showing again must not rerun startup: the message count stays at one.
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.texts("message").size(), 1u);
}

// A flood of log lines: the widget keeps the newest lines the model keeps,
// in order, and ends with the last one.
TEST_F(MainWindowTest, TheLogWidgetKeepsTheNewestLinesOfAFlood) {
    Start();
    auto* memo = Widget<QPlainTextEdit>(form.Controls.Log.InfoMemo);
    // keepLines is the model's cap; three times that many lines force two thirds of them out.
    const size_t keep = form.Controls.Log.InfoMemo.keepLines();
    ASSERT_GT(keep, 0u);
    for (size_t i = 0; i < 3 * keep; ++i) {
        form.AppendPlain("flood " + std::to_string(i));
        // Running the event loop now and then lets the widget take batches while lines keep
        // coming.
        if (i % 997 == 0) QCoreApplication::processEvents();
    }
    // Waits for the widget to reach the last line; 3 * keep - 1 is that line's index.
    ASSERT_TRUE(WaitFor([&] { return memo->document()->lastBlock().text() == QString("flood %1").arg(3 * keep - 1); }));
    // The widget trims itself to the model's cap.
    EXPECT_LE(static_cast<size_t>(memo->blockCount()), keep);
    const QString previous = memo->document()->lastBlock().previous().text();
    // The line before the last shows the kept lines are still in order.
    EXPECT_EQ(previous, QString("flood %1").arg(3 * keep - 2));
}

// A busy channel moves its gauge with every block; the bar must not repaint
// on each step (that alone took a tenth of a core on four channels), yet it
// ends showing the model, colour included.
TEST_F(MainWindowTest, GaugesFollowTheModelWithoutPaintingEveryStep) {
    Start();
    // Channel 1's gauge model; its widget is found by name like any other.
    kit::Gauge& model = form.GaugeOf(protocol::ChannelNumber(1));
    auto* bar = Widget<QProgressBar>(model);
    model.setEnabled(true);
    int paints = 0;
    // Counts the paint events reaching the bar; returning false lets each one through.
    struct PaintCounter : QObject {
        int& count;
        explicit PaintCounter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++count;
            return false;
        }
    } counter(paints);
    // Paints still pending from Start are flushed before counting, so they do not count against
    // the updates.
    QCoreApplication::processEvents();
    bar->installEventFilter(&counter);

    model.setMaxValue(500);
    for (int block = 1; block <= 500; ++block) model.setProgress(block);
    model.setForeColour(kit::kRed);
    // 500 steps and a colour change with no event loop between them paint at most once.
    EXPECT_LE(paints, 1);
    // The enabled state reaches the widget at once, unlike value and colour.
    EXPECT_TRUE(bar->isEnabled());  // the state shows at once

    // Value and colour arrive once the event loop runs.
    ASSERT_TRUE(WaitFor([&] { return bar->value() == 500; }));
    EXPECT_EQ(bar->maximum(), 500);
    EXPECT_EQ(bar->palette().color(QPalette::Highlight), gui::qcolour(kit::kRed));
    bar->removeEventFilter(&counter);
}

// One line per turn of the event loop, as a chattering unit delivers them:
// the widget takes them in paced batches (a paint per line kept the UI
// thread busy), and a screenshot still shows the newest line.
TEST_F(MainWindowTest, AFloodOfLinesGoesIntoTheWidgetInPacedBatches) {
    Start();
    auto* memo = Widget<QPlainTextEdit>(form.Controls.Log.InfoMemo);
    // Counting starts only when the widget holds every line the model has, so the edits cover only
    // the 300 new lines.
    ASSERT_TRUE(
        WaitFor([&] { return static_cast<uint64_t>(memo->blockCount()) == form.Controls.Log.InfoMemo.lineCount(); }));
    int edits = 0;
    // Each contentsChange is one batch put into the document.
    QObject::connect(memo->document(), &QTextDocument::contentsChange, memo, [&edits] { ++edits; });
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < 300; ++i) {
        form.AppendPlain("未找到设备! " + std::to_string(i));
        // One turn of the event loop per line.
        QCoreApplication::processEvents();
    }
    // At most one batch per 50 ms (a coarse timer may fire a little early).
    EXPECT_LE(edits, 2 + elapsed.elapsed() / 45);
    ASSERT_TRUE(WaitFor([&] { return memo->document()->lastBlock().text() == "未找到设备! 299"; }));

    form.AppendPlain("the newest");
    // Grabbing the window takes in the pending lines first, so the newest line is there without
    // waiting.
    window.grabWindow();
    EXPECT_EQ(memo->document()->lastBlock().text(), "the newest");

    // A backlog goes in a thousand lines at a time (the whole of a large one
    // at once held the UI thread for a third of a second).
    const int before = memo->blockCount();
    for (int i = 0; i < 3000; ++i) form.AppendPlain("backlog " + std::to_string(i));
    ASSERT_TRUE(WaitFor([&] { return memo->blockCount() > before; }));
    // The first batch holds exactly 1000 of the 3000 lines.
    EXPECT_EQ(memo->blockCount() - before, 1000);
    ASSERT_TRUE(WaitFor([&] { return memo->document()->lastBlock().text() == "backlog 2999"; }));
    // Later batches bring in the rest.
    EXPECT_EQ(memo->blockCount() - before, 3000);
}

TEST_F(MainWindowTest, MenusCarryTheirShortcutsAndHiddenItems) {
    std::map<QString, QAction*> actions;
    for (QAction* top : window.menuBar()->actions())
        for (QAction* item : top->menu()->actions())
            if (!item->isSeparator()) actions[item->text()] = item;
    const std::map<QString, QString> shortcuts = {
        {"&Load Object File", "F3"},
        {"&Save Memory to File", "F2"},
        {"Show &Option Byte", "Ctrl+S"},
        {"Save to Project File", "Ctrl+F2"},
        {"Load From Project File", "Ctrl+F3"},
        {"E&xit", "Ctrl+X"},
        {"&Download", "F4"},
        {"&Auto Program", "F5"},
        {"&Blank Check", "F7"},
        {"&Erase Chip", "F8"},
        {"&Programming", "F9"},
        {"&Verification", "F10"},
        {"Read  Option Byte", "Ctrl+O"},
        {"Write &Option Byte", "F11"},
        {"&Read Chip ID", "Ctrl+I"},
        {"Read Chip Memory", "F12"},
        {"About", "F1"},
        {"Rest Programmer", ""},
        {"Production View", "F6"},
        {"Stop", "Esc"},
    };
    // An empty string means no shortcut, as for the reset item.
    for (const auto& [text, keys] : shortcuts) {
        ASSERT_TRUE(actions.count(text)) << text.toStdString();
        EXPECT_EQ(actions[text]->shortcut().toString(QKeySequence::PortableText), keys) << text.toStdString();
    }
    for (const char* hidden : {"Load OTP Data File", "Save OTP Data to File", "Write OTP Memory", "Read OTP Memory"})
        EXPECT_FALSE(actions.at(hidden)->isVisible()) << hidden;
    const auto fileItems = window.menuBar()->actions()[0]->menu()->actions();
    // The File menu holds four separators.
    EXPECT_EQ(std::count_if(fileItems.begin(), fileItems.end(), [](QAction* a) { return a->isSeparator(); }), 4);

    actions.at("About")->trigger();
    // The scripted UI records the about box under "about".
    EXPECT_EQ(ui.texts("about").size(), 1u);
}

TEST_F(MainWindowTest, ClicksAndTogglesReachTheModel) {
    Start();
    Widget<QToolButton>(form.Controls.Buttons.AutoSpdBtn)->click();
    // With no chip chosen, automatic programming stops at an information box asking for one.
    EXPECT_EQ(ui.texts("information"), (std::vector<std::string>{"请选择并确认芯片型号！"}));

    // "限制烧写总数" enables the production limit through its handler
    auto* limit = Widget<QCheckBox>(form.Controls.Limits.CheckBoxCtrl);
    auto* count = Widget<QWidget>(form.Controls.Limits.SpinEditNum);
    // The count starts disabled until the limit box is checked.
    ASSERT_FALSE(count->isEnabled());
    // The click runs the model's handler, which enables the count model and, through the binding,
    // its widget.
    limit->click();
    EXPECT_TRUE(form.Controls.Limits.CheckBoxCtrl.checked());
    EXPECT_TRUE(form.Controls.Limits.SpinEditNum.enabled());
    EXPECT_TRUE(count->isEnabled());

    // and the other way: the program's change shows in the widgets
    form.Controls.Limits.CheckBoxCtrl.setChecked(false);
    EXPECT_FALSE(limit->isChecked());
    EXPECT_FALSE(count->isEnabled());
}

// The view names the focused control's kind; Space and Enter start only
// where the form says the control has no use for them, and are then used up.
TEST_F(MainWindowTest, SpaceAndEnterStartOnlyOutsideTheSettings) {
    Start();
    // QApplication::focusWidget reports focus only within the active window.
    QApplication::setActiveWindow(&window);
    const auto focusOn = [](QWidget* w) {
        w->setFocus();
        // Focus changes arrive through the event loop, so keys are sent only after the wait.
        return WaitFor([w] { return QApplication::focusWidget() == w; });
    };
    // Each start of automatic programming raises the choose-a-chip information box, so counting
    // those boxes counts starts.
    const auto starts = [this] { return ui.texts("information").size(); };

    using K = kit::ControlKind;
    const std::pair<const kit::Control*, K> kinds[] = {
        {&form.Controls.SerialNumbers.SNEdit1, K::Edit}, {&form.Controls.Outputs.SpinEditVddTim, K::SpinEdit},
        {&form.Controls.Chip.ChkBoxBlkEr, K::CheckBox},  {&form.Controls.Ports.ComboBoxCOM, K::ComboBox},
        {&form.Controls.Log.InfoMemo, K::Memo},          {&form.Controls.Views.HexViewer, K::Grid},
        {&form.Controls.Log.Gauge1, K::Gauge},           {&form.Controls.Ports.FreshBtn, K::Button},
        {&form.Controls.Buttons.AutoSpdBtn, K::Button},
    };
    for (const auto& [model, kind] : kinds) {
        // The view maps a widget to the kind and name of its model control.
        const kit::FocusedControl focus = gui::FocusedControlOf(Widget<QWidget>(*model), &window);
        EXPECT_EQ(focus.Kind, kind) << model->name();
        EXPECT_EQ(focus.Name, model->name());
    }
    // The window itself, with no control focused, maps to K::Window.
    EXPECT_EQ(gui::FocusedControlOf(&window, &window).Kind, K::Window);

    // A check box toggles on Space as usual, and nothing starts.
    auto* check = Widget<QCheckBox>(form.Controls.Chip.ChkBoxBlkEr);
    ASSERT_TRUE(focusOn(check));
    PressKey(check, Qt::Key_Space);
    // A check box toggles on key release, so the release is sent too.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(check, &release);
    EXPECT_TRUE(form.Controls.Chip.ChkBoxBlkEr.checked());
    // Enter on a check box starts nothing either.
    PressKey(check, Qt::Key_Enter);
    EXPECT_EQ(starts(), 0u);

    // Enter in a spin edit reaches its inner line edit, which is the spin edit.
    auto* spin = Widget<gui::SpinEditWidget>(form.Controls.Limits.SpinEditRTM);
    ASSERT_TRUE(focusOn(spin));
    // Focus lands on the spin edit's inner line edit, which still maps to the spin edit's name.
    EXPECT_EQ(gui::FocusedControlOf(QApplication::focusWidget(), &window).Name,
              form.Controls.Limits.SpinEditRTM.name());
    PressKey(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(starts(), 0u);

    // The read-only log has no use for Space: automatic programming starts once.
    auto* memo = Widget<QPlainTextEdit>(form.Controls.Log.InfoMemo);
    ASSERT_TRUE(focusOn(memo));
    // The read-only log has no use for Space, so it goes to automatic programming and is used up
    // there.
    PressKey(memo, Qt::Key_Space);
    EXPECT_EQ(starts(), 1u);
}

// Speed buttons never hold the focus, so a Space meant for automatic
// programming cannot also press the button the Tab key last reached.
TEST_F(MainWindowTest, ButtonBarButtonsTakeNoFocus) {
    // Every bar button is checked, since any one holding the focus would catch a Space.
    for (kit::Button* button : form.Controls.Buttons.All())
        EXPECT_EQ(Widget<QToolButton>(*button)->focusPolicy(), Qt::NoFocus) << button->name();
}

TEST_F(MainWindowTest, SpinEditStepsWithinBoundsAndKeepsTypedText) {
    auto* spin = Widget<gui::SpinEditWidget>(form.Controls.Limits.SpinEditRTM);  // 500, 100..2000 step 10
    // One step adds 10: 500 becomes 510.
    spin->stepBy(1);
    EXPECT_EQ(form.Controls.Limits.SpinEditRTM.text(), "510");
    // 500 steps would pass 2000; the value clamps at the maximum.
    spin->stepBy(500);
    EXPECT_EQ(form.Controls.Limits.SpinEditRTM.text(), "2000");
    form.Controls.Limits.SpinEditRTM.setText("");
    spin->stepBy(-1);  // an empty text reads as the minimum
    EXPECT_EQ(form.Controls.Limits.SpinEditRTM.text(), "100");
    // The widget shows the model's text.
    EXPECT_EQ(spin->text(), "100");
}

TEST_F(MainWindowTest, LogFollowsTheModelInBatchesAndStartsOverOnClear) {
    auto* memo = Widget<QPlainTextEdit>(form.Controls.Log.InfoMemo);
    // No Start: the window need not be shown for the log to follow the model.
    for (int i = 0; i < 500; ++i) form.AppendPlain("line " + std::to_string(i));
    ASSERT_TRUE(WaitFor([&] { return memo->blockCount() == 500; }));
    EXPECT_EQ(memo->document()->lastBlock().text(), "line 499");

    // Clearing empties model and widget alike, so the next lines start a fresh document: an empty
    // line, then "after", read as "\nafter".
    form.Controls.Menus.ClearInformation1.click();
    form.AppendPlain("");
    form.AppendPlain("after");
    ASSERT_TRUE(WaitFor([&] { return memo->toPlainText() == "\nafter"; }));
}

TEST_F(MainWindowTest, PostedEventsRunOnTheUiThread) {
    const auto uiThread = std::this_thread::get_id();
    bool ranOnUiThread = false;
    // A post from another thread; the queue hands it to the UI thread's event loop.
    std::thread poster([&] { events.post([&] { ranOnUiThread = std::this_thread::get_id() == uiThread; }); });
    poster.join();
    EXPECT_TRUE(WaitFor([&] { return ranOnUiThread; }));
}

TEST_F(MainWindowTest, EventsPostedBeforeTheWindowExistedRunToo) {
    // This queue receives a post before any window exists.
    kit::EventQueue early;
    app::MainForm other{app::MainFormEnv{ui, early, clock, dir.folder(), testing_support::NoPorts()}};
    bool ran = false;
    early.post([&] { ran = true; });
    // Building the window must still run what was posted before it existed.
    gui::MainWindow otherWindow{other};
    EXPECT_TRUE(WaitFor([&] { return ran; }));
}

TEST_F(MainWindowTest, PortListShowsItsTextWhenItIsNoItem) {
    auto* ports = Widget<QComboBox>(form.Controls.Ports.ComboBoxCOM);
    // -1 means no item is current, so the placeholder text shows.
    EXPECT_EQ(ports->currentIndex(), -1);
    EXPECT_EQ(ports->placeholderText(), "请选择通讯口......");
    form.Controls.Ports.ComboBoxCOM.addItem("/dev/ttyUSB1");
    form.Controls.Ports.ComboBoxCOM.addItem("/dev/ttyUSB0");
    // setText picks the matching item, not the first one added.
    form.Controls.Ports.ComboBoxCOM.setText("/dev/ttyUSB1");
    ASSERT_EQ(ports->count(), 2);
    EXPECT_EQ(ports->currentText(), "/dev/ttyUSB1");
}

TEST_F(MainWindowTest, ExitButtonClosesTheWindowAndClosingWritesTheLog) {
    Start();
    for (int i = 0; i < 4; ++i) form.AppendInfo("line");
    Widget<QToolButton>(form.Controls.Buttons.SpdBtnExit)->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(form.Closed());
    // The file name carries the fixed clock's time and lies in a Log folder under the form's
    // folder.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Log" / "ZOZ_2024_05_17_14_03_59.log"));
}

// The window asks the form: No keeps it open and the operation running, Yes
// aborts and closes; a signal closes without asking; an upgrade is waited for.
TEST_F(MainWindowTest, ClosingWhileBusyAsksTheFormAndWaitsForAnUpgrade) {
    Start();
    protocol::Channel& one = form.Channel(protocol::ChannelNumber(1));
    one.Op.ChannelBusy = true;
    one.Op.ChannelState = protocol::StateErase;
    // The scripted answer No keeps the window open and channel 1 busy.
    ui.yesNoAnswers = {false};
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(one.Op.ChannelBusy);
    EXPECT_EQ(ui.texts("yesno").size(), 1u);

    protocol::Channel& two = form.Channel(protocol::ChannelNumber(2));
    two.Op.ChannelBusy = true;
    two.Op.ChannelState = protocol::StateFirmwareUpgrade;
    // A signal closes without asking: channel 1 is aborted, but channel 2's upgrade keeps the
    // window open.
    window.closeWithoutAsking("SIGTERM");
    EXPECT_EQ(ui.texts("yesno").size(), 1u);  // not asked
    EXPECT_FALSE(one.Op.ChannelBusy);
    EXPECT_TRUE(window.isVisible());  // the upgrade runs on
    EXPECT_FALSE(form.Closed());
    // Once the upgrade ends, the window closes by itself.
    two.Op.ChannelBusy = false;  // the upgrade has ended
    EXPECT_TRUE(WaitFor([this] { return !window.isVisible(); }));
    EXPECT_TRUE(form.Closed());
    std::string log;
    for (const std::string& line : form.Controls.Log.InfoMemo.lines()) log += line + '\n';
    // The reason is logged with each channel.
    EXPECT_NE(log.find("Channel 1 : aborted: SIGTERM"), std::string::npos);
    EXPECT_NE(log.find("Channel 2 : waiting for the firmware upgrade to end (SIGTERM)"), std::string::npos);
}

TEST_F(MainWindowTest, ClosingWhileBusyOnYesAbortsWithWindowClosed) {
    Start();
    protocol::Channel& one = form.Channel(protocol::ChannelNumber(1));
    one.Op.ChannelBusy = true;
    one.Op.ChannelState = protocol::StateErase;
    // Yes aborts channel 1, and the window closes at once.
    ui.yesNoAnswers = {true};
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(form.Closed());
    // The last log line names the closed window as the reason.
    EXPECT_NE(form.Controls.Log.InfoMemo.lines().back().find("Channel 1 : aborted: window closed"), std::string::npos);
}

TEST(ScriptedQtUi, PrintsEveryBoxAndAnswersWithItsDefaultButton) {
    struct Dialog : kit::DialogModel {
        std::string dialogName() const override { return "THC32xChipSelFm"; }
    } dialog;
    std::ostringstream out;
    gui::QtUi ui;
    // In scripted mode every box is printed to out and answered with its default button.
    ui.setScripted(&out);
    ui.showMessage("文件\"RombexZOZ.RFW\"没有找到，请确认！");
    ui.showError("'x' is not a valid integer value");
    // The default is Yes for yes/abort and No for yes/no; file dialogs and modal dialogs cancel.
    EXPECT_TRUE(ui.askYesAbort("Chip 1 ：Buffer Address 0x00000000 = 0x00, Chip = 0xFF"));
    EXPECT_FALSE(ui.askYesNo("Close?"));
    EXPECT_FALSE(ui.openFile({"Load Object File", "Hex|*.hex", "hex", 1, "", ""}).accepted);
    EXPECT_EQ(ui.runModal(dialog), kit::ModalResult::Cancel);
    EXPECT_EQ(out.str(),
              "[message] 文件\"RombexZOZ.RFW\"没有找到，请确认！\n"
              "[error] 'x' is not a valid integer value.\n"
              "[yes/abort] Chip 1 ：Buffer Address 0x00000000 = 0x00, Chip = 0xFF -> Yes\n"
              "[yes/no] Close? -> No\n"
              "[open] Load Object File -> Cancel\n"
              "[dialog] THC32xChipSelFm -> Cancel\n");
}

TEST(FileFilter, PairsBecomeQtNameFilters) {
    // Filters are name|pattern pairs; a name's own parenthesised pattern is replaced by the real
    // one.
    EXPECT_EQ(gui::QtNameFilters("Hex files (*.hex)|*.hex|All files (*.*)|*.*"),
              (QStringList{"Hex files (*.hex)", "All files (*.*)"}));
    // Semicolons in a pattern become blanks, and a name without parentheses gets the pattern
    // appended.
    EXPECT_EQ(gui::QtNameFilters("Object files|*.hex;*.s19;*.bin"), (QStringList{"Object files (*.hex *.s19 *.bin)"}));
    EXPECT_EQ(gui::QtNameFilters("Binary (*.dat)|*.bin"), (QStringList{"Binary (*.bin)"}));
    EXPECT_TRUE(gui::QtNameFilters("").isEmpty());
    // A trailing name with no pattern after it is dropped.
    EXPECT_EQ(gui::QtNameFilters("Odd|*.a|Lonely"), (QStringList{"Odd (*.a)"}));
}

}  // namespace
