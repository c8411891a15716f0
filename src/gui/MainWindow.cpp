#include "gui/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QMetaObject>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/KeyPreview.h"
#include "gui/ProductionWindow.h"
#include "gui/StatisticsWindow.h"

namespace gui {

namespace {

// The client area below the menu bar.
constexpr int kClientWidth = 889;
constexpr int kClientHeight = 572;

}  // namespace

MainWindow::MainWindow(app::MainForm& form, QWidget* parent)
    : QMainWindow(parent), form_(form), binder_([&form](const std::function<void()>& h) { form.Invoke(h); }) {
    setWindowTitle(QString::fromUtf8(app::kMainCaption));
    // Fixed border: system menu and minimise box, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    binder_.bind(menuBar(), form.Controls.Menus.MainMenu1);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildButtonBar(central));
    auto* pages = new QTabWidget(central);
    pages->setObjectName(QString::fromStdString(form.Controls.Views.ViewPageCtrl.name()));
    binder_.bind(pages, form.Controls.Views.ViewPageCtrl,
                 {buildChipPage(pages), buildHexPage(pages, form.Controls.Views.HexViewer, nullptr),
                  buildHexPage(pages, form.Controls.Views.EEPDataView, &form.Controls.Menus.PopupMenuOTP)});
    layout->addWidget(pages, 1);
    // The warning line sits right on the status bar, the width of the window.
    auto* warning = new QLabel(central);
    warning->setObjectName(QString::fromStdString(form.Controls.Status.WarningLine.name()));
    warning->setContentsMargins(6, 2, 6, 2);
    binder_.bind(warning, form.Controls.Status.WarningLine);
    layout->addWidget(warning);
    setCentralWidget(central);

    statusBar()->setSizeGripEnabled(false);
    binder_.bind(statusBar(), form.Controls.Status.StatusBar1);

    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());

    form.CloseMainWindow = [this] { close(); };
    form.FocusButtonBar = [this] { buttonBar_->setFocus(Qt::OtherFocusReason); };
    form.ShowStatistics = [this] {
        if (!statistics_) statistics_ = new StatisticsWindow(form_, this);
        statistics_->refresh();
        statistics_->show();
        statistics_->raise();
    };
    form.ShowProduction = [this] { showProduction(); };

    timer1_ = new QTimer(this);
    timer1_->setInterval(10);
    connect(timer1_, &QTimer::timeout, this, [this] {
        run([this] { form_.Timer1Timer(); });
        if (waitingForUpgrade_ && !form_.UpgradeRunning()) close();
    });
    timer1_->start();

    // The serial threads post from their own threads; the wake-up hands the
    // work to this thread through the application object, which outlives
    // the window, and the window is looked up again once there.
    auto window = std::make_shared<QPointer<MainWindow>>(this);
    form.Events().setWakeup([window] {
        QMetaObject::invokeMethod(
            qApp,
            [window] {
                if (*window) (*window)->processPostedEvents();
            },
            Qt::QueuedConnection);
    });
    // Whatever came before the wake-up was set would never wake anyone.
    if (!form.Events().empty()) QMetaObject::invokeMethod(this, &MainWindow::processPostedEvents, Qt::QueuedConnection);

    qApp->installEventFilter(new KeyPreview(this, [this](char key, const kit::FocusedControl& focus) {
        bool used = false;
        run([&] { used = form_.FormKeyPress(key, focus); });
        return used;
    }));
}

MainWindow::~MainWindow() {
    form_.Events().setWakeup(nullptr);
    form_.CloseMainWindow = nullptr;
    form_.FocusButtonBar = nullptr;
    form_.ShowStatistics = nullptr;
    form_.ShowProduction = nullptr;
    delete production_;
    delete statistics_;  // before the form's recorder loses its listener
}

void MainWindow::showProduction() {
    if (!production_) production_ = new ProductionWindow(form_, faces_, this);
    production_->show();
    production_->raise();
    production_->activateWindow();
}

// The engineer's window active again: its boxes are boxes.
void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && faces_) faces_->setProductionActive(false);
}

void MainWindow::processPostedEvents() {
    run([this] { form_.ProcessEvents(); });
}

void MainWindow::centreOnScreen() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    centreOnScreen();
    // Start-up runs once the window is on the screen, so its message boxes
    // have a window to sit on.
    QMetaObject::invokeMethod(
        this,
        [this] {
            run([this] { form_.FormShow(); });
            startupDone_ = true;
            if (onStartupDone) onStartupDone();
        },
        Qt::QueuedConnection);
}

void MainWindow::closeWithoutAsking(const std::string& reason) {
    abortReason_ = reason;
    close();
}

// The form decides: close now, stay (the operator said No), or wait for a
// firmware upgrade to end, with the timer running so that it can.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!waitingForUpgrade_) {
        auto answer = app::MainForm::CloseAnswer::Close;
        run([this, &answer] {
            answer = abortReason_.empty() ? form_.FormCloseQuery() : form_.EndOperations(abortReason_);
        });
        abortReason_.clear();
        if (answer == app::MainForm::CloseAnswer::Stay) return event->ignore();
        waitingForUpgrade_ = answer == app::MainForm::CloseAnswer::WaitForUpgrades;
    }
    if (waitingForUpgrade_ && form_.UpgradeRunning()) return event->ignore();
    waitingForUpgrade_ = false;
    timer1_->stop();
    run([this] { form_.FormClose(); });
    event->accept();
}

QPixmap MainWindow::grabWindow() {
    binder_.showPending();
    QCoreApplication::sendPostedEvents();
    return grab();
}

}  // namespace gui
