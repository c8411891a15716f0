#pragma once
// The Win32 view of the main window: controls built and bound from the form
// model, the 10 ms timer, the wake-up for posted events, the key preview,
// the start-up once shown and the closing, the monitor's DPI.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/ProductionUi.h"
#include "winview/Binder.h"
#include "winview/Win32.h"

namespace winview {

class MainWindow {
public:
    explicit MainWindow(app::MainForm& form);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND handle() const { return window_; }
    Binder& binder() { return binder_; }
    app::MainForm& form() { return form_; }

    // Shows the window (centred on its monitor); the form's start-up runs
    // on the next turn of the message loop.
    void show();
    // Called once the form's start-up has returned.
    std::function<void()> onStartupDone;
    bool startupDone() const { return startupDone_; }
    // Set: the message loop ends when the window is gone (the program's
    // window; tests make many).
    void quitWhenClosed(bool on) { quitWhenClosed_ = on; }

    // The Ui the form was given, when it is the production face's decorator.
    void useFaces(app::ProductionUi* faces) { faces_ = faces; }
    app::ProductionUi* faces() const { return faces_; }

    // Runs every event the serial threads posted.
    void processPostedEvents();
    // Asks to close (as the close box does); the form may keep it open.
    void close();
    // Closes without asking (a signal): what runs is aborted with the reason.
    void closeWithoutAsking(const std::string& reason);

    // What the message loop calls for every message before it is
    // dispatched: the window sees Space and Enter first (the form decides
    // whether the focused control keeps them), then the menus' shortcuts,
    // then the dialog keys (Tab between controls). True: handled.
    bool preTranslate(MSG& message);

    // Another window's look at the messages that are not this window's (a
    // modeless window's dialog keys); true: handled.
    void addMessageFilter(std::function<bool(MSG& message)> filter) { filters_.push_back(std::move(filter)); }

    // The control bound to a model of the window, for tests and views.
    HWND controlOf(const kit::Control& model) const;

    // The window as it now looks, every pending log line shown, as a
    // top-down 32-bit BGRA picture; width and height set.
    std::vector<uint8_t> capture(int& width, int& height);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void onClose();

    // Layout, in MainWindowLayout.cpp: every control made at its place in
    // the 96-DPI layout and bound; relayout() places them for the DPI.
    void build();
    void buildButtonBar();
    void buildChipPage(HWND page);
    void buildChipGroup(HWND page);
    void buildSettingsGroup(HWND page);
    void buildSerialNumberPage(HWND page);
    void buildLimitPage(HWND page);
    void buildOutputPage(HWND page);
    void buildCommGroup(HWND page);
    void buildLogColumn(HWND page);
    HWND buildHexPage(HWND tabs, kit::Grid& grid, kit::MenuItem* popup);
    void relayout();
    void layoutButtonBar();
    // A control at a place of the 96-DPI layout, in its parent.
    HWND place(HWND control, int left, int top, int width, int height);
    HWND make(HWND parent, const wchar_t* windowClass, DWORD style, int left, int top, int width, int height,
              const kit::Control* model = nullptr, DWORD exStyle = 0);
    SpinEditControls makeSpin(HWND parent, int left, int top, int width, int height, const kit::Control& model);
    // A tab control's pages fill its display area.
    void placePages(HWND tabs, const std::vector<HWND>& pages);

    void run(const std::function<void()>& handler) { form_.Invoke(handler); }

    app::MainForm& form_;
    Binder binder_;
    HWND window_ = nullptr;
    HWND buttonBar_ = nullptr;
    HWND viewTabs_ = nullptr;
    HWND warning_ = nullptr;
    HWND status_ = nullptr;
    HDEVNOTIFY deviceNotification_ = nullptr;
    UINT dpi_ = 96;
    struct Placement {
        HWND window;
        RECT at;  // left, top, right, bottom in the 96-DPI layout
        bool spin = false;
        HWND upDown = nullptr;
    };
    std::vector<Placement> placements_;
    std::vector<HWND> groupBoxes_;  // in the order made
    std::vector<std::pair<HWND, std::vector<HWND>>> tabPages_;
    std::map<const kit::Control*, HWND> controls_;
    kit::Connections connections_;
    std::vector<std::function<bool(MSG& message)>> filters_;
    app::ProductionUi* faces_ = nullptr;
    std::string abortReason_;         // set by closeWithoutAsking
    bool waitingForUpgrade_ = false;  // closes once the firmware upgrade has ended
    bool shownOnce_ = false;
    bool startupDone_ = false;
    bool quitWhenClosed_ = false;
    bool closed_ = false;
};

// The message loop of the view: runs until WM_QUIT, giving the main
// window's preTranslate the first look at every message. Returns the exit
// code WM_QUIT carried.
int RunMessageLoop(MainWindow& window);

}  // namespace winview
