#pragma once
// The Qt view of the main window: widgets built and bound from the form
// model, the 10 ms timer, the wake-up for posted events, key preview, and
// the show and close events that run the form's start-up and closing.
#include <QMainWindow>
#include <functional>
#include <string>

#include "app/MainForm.h"
#include "app/ProductionUi.h"
#include "gui/Binder.h"

class QFrame;
class QTimer;

namespace gui {

class ProductionWindow;
class StatisticsWindow;

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(app::MainForm& form, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Called once the form's start-up (run when the window is first shown)
    // has returned.
    std::function<void()> onStartupDone;
    bool startupDone() const { return startupDone_; }

    // The window as it now looks, with every pending log line shown.
    QPixmap grabWindow();

    // The Ui the form was given, when it is the production face's decorator:
    // the production window tells it which face is active.
    void useFaces(app::ProductionUi* faces) { faces_ = faces; }
    // Opens the production window (F6), or brings it to the front.
    void showProduction();
    // The production window, once shown.
    ProductionWindow* productionWindow() const { return production_; }

    // The statistics window, once shown.
    StatisticsWindow* statisticsWindow() const { return statistics_; }

    // Runs every event the serial threads posted.
    void processPostedEvents();

    // Closes without asking (a signal): what runs is aborted with the reason.
    void closeWithoutAsking(const std::string& reason);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Layout, in MainWindowLayout.cpp.
    // Each part is made inside its parent, so that a binding's first look at
    // the model can hide it for good.
    QWidget* buildButtonBar(QWidget* parent);
    QWidget* buildChipPage(QWidget* parent);
    QWidget* buildChipGroup(QWidget* parent);
    QWidget* buildSettingsGroup(QWidget* parent);
    QWidget* buildSerialNumberPage(QWidget* parent);
    QWidget* buildLimitPage(QWidget* parent);
    QWidget* buildOutputPage(QWidget* parent);
    QWidget* buildCommGroup(QWidget* parent);
    QWidget* buildLogColumn(QWidget* parent);
    QWidget* buildHexPage(QWidget* parent, kit::Grid& grid, kit::MenuItem* popup);
    // A new widget of type W for a control model: made inside its parent,
    // named after the model and bound to it (extra: what the binding takes
    // besides, such as the caption label). The second keeps the widget's
    // place in its layout while the chosen chip hides it.
    template <class W, class M, class... Extra>
    W* bound(QWidget* parent, M& model, Extra... extra);
    template <class W, class M, class... Extra>
    W* boundKeepingPlace(QWidget* parent, M& model, Extra... extra);

    void run(const std::function<void()>& handler) { form_.Invoke(handler); }
    void centreOnScreen();

    app::MainForm& form_;
    Binder binder_;
    QFrame* buttonBar_ = nullptr;
    QTimer* timer1_ = nullptr;
    StatisticsWindow* statistics_ = nullptr;  // made when first shown
    ProductionWindow* production_ = nullptr;  // made when first shown
    app::ProductionUi* faces_ = nullptr;
    std::string abortReason_;         // set by closeWithoutAsking
    bool waitingForUpgrade_ = false;  // closes once the firmware upgrade has ended
    bool shownOnce_ = false;
    bool startupDone_ = false;
};

}  // namespace gui
