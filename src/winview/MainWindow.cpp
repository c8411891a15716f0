/*
 * Hosts the main form in a top-level Win32 window. The constructor creates the window, builds and
 * binds its controls, registers for serial-port arrival and removal, starts a 10 ms timer and
 * hooks the form's cross-thread event queue to a posted wake-up message. The window procedure
 * hands timer ticks, wake-ups, the one-time start-up, device and DPI changes to the form. Closing
 * always passes through onClose, which asks the form and may keep the window open until a firmware
 * upgrade ends. RunMessageLoop lets preTranslate see every message first for the key preview, menu
 * shortcuts and dialog-style navigation.
 */
#include "winview/MainWindow.h"

#include <dbt.h>

#include <cstring>

#include "app/AppTitle.h"
#include "winview/Capture.h"

namespace winview {

namespace {

constexpr wchar_t kMainClass[] = L"RombexMainWindow";
constexpr UINT_PTR kTimer1 = 1;
constexpr UINT kTimer1Ms = 10;
// WM_APP offsets keep these private messages clear of the system's own numbers.
constexpr UINT kWakeUp = WM_APP + 10;   // the serial threads posted events
constexpr UINT kStartUp = WM_APP + 11;  // the window is on the screen: run the start-up
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// The client area below the menu bar, in the 96-DPI layout.
constexpr int kClientWidth = 889;
constexpr int kClientHeight = 572;

// The serial ports' device interface: their arrival and removal reach the
// window as WM_DEVICECHANGE.
constexpr GUID kComPortInterface = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

}  // namespace

// Every operator action from a bound control runs through form.Invoke, the form's guard; the
// lambda holds the form by reference, so the form must outlive the binder.
MainWindow::MainWindow(app::MainForm& form)
    : form_(form), binder_([&form](const std::function<void()>& h) { form.Invoke(h); }) {
    InitControls();
    RegisterWindowClass(kMainClass, Procedure);
    // this travels in lpCreateParams so Procedure can attach it at WM_NCCREATE, before
    // CreateWindowExW returns.
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kMainClass, Wide(app::kMainCaption).c_str(), kStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, 400, 300, nullptr, nullptr, Instance(), this);
    // The DPI is read after creation, so build and relayout scale for the monitor the window
    // landed on.
    dpi_ = WindowDpi(window_);
    build();
    relayout();

    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kComPortInterface;
    // A failed registration leaves a null handle, which the destructor then skips.
    deviceNotification_ = RegisterDeviceNotificationW(window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);

    // Posted, not sent, so the close runs after the form's current handler has returned.
    form.CloseMainWindow = [this] { PostMessageW(window_, WM_CLOSE, 0, 0); };
    form.FocusButtonBar = [this] { SetFocus(buttonBar_); };

    SetTimer(window_, kTimer1, kTimer1Ms, nullptr);
    // The serial threads post from their own threads; the wake-up hands the
    // work to this thread through the window's message queue.
    HWND target = window_;
    form.Events().setWakeup([target] { PostMessageW(target, kWakeUp, 0, 0); });
    // Whatever came before the wake-up was set would never wake anyone.
    if (!form.Events().empty()) PostMessageW(window_, kWakeUp, 0, 0);
}

MainWindow::~MainWindow() {
    // The wake-up is cleared first so the serial threads stop posting to a window about to go, and
    // the form's callbacks no longer reach this object.
    form_.Events().setWakeup(nullptr);
    form_.CloseMainWindow = nullptr;
    form_.FocusButtonBar = nullptr;
    connections_.clear();
    if (deviceNotification_) UnregisterDeviceNotification(deviceNotification_);
    if (IsWindow(window_)) {
        closed_ = true;
        DestroyWindow(window_);
    }
}

void MainWindow::show() {
    // Centred on the monitor the window is on.
    RECT frame{};
    GetWindowRect(window_, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // std::max keeps the top-left corner inside the work area when the window is larger than it: a
    // 2000-pixel-wide window on a 1920-pixel work area is placed at area.left.
    SetWindowPos(window_, nullptr, area.left + std::max(0L, (area.right - area.left - width) / 2),
                 area.top + std::max(0L, (area.bottom - area.top - height) / 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    // show may be called again; only the first call posts the start-up.
    if (!shownOnce_) {
        shownOnce_ = true;
        // Start-up runs once the window is on the screen, so its message
        // boxes have a window to sit on.
        PostMessageW(window_, kStartUp, 0, 0);
    }
}

void MainWindow::processPostedEvents() {
    run([this] { form_.ProcessEvents(); });
}

void MainWindow::close() {
    // Sent, so onClose has run by the time close returns.
    if (IsWindow(window_)) SendMessageW(window_, WM_CLOSE, 0, 0);
}

void MainWindow::closeWithoutAsking(const std::string& reason) {
    // A non-empty reason makes onClose call EndOperations instead of FormCloseQuery; onClose
    // clears it after one use.
    abortReason_ = reason;
    close();
}

HWND MainWindow::controlOf(const kit::Control& model) const {
    auto found = controls_.find(&model);
    return found == controls_.end() ? nullptr : found->second;
}

// The form decides: close now, stay (the operator said No), or wait for a
// firmware upgrade to end, with the timer running so that it can.
void MainWindow::onClose() {
    // While already waiting, the form is not asked again; each later WM_CLOSE or tick only checks
    // whether the upgrade still runs.
    if (!waitingForUpgrade_) {
        auto answer = app::MainForm::CloseAnswer::Close;
        run([this, &answer] {
            answer = abortReason_.empty() ? form_.FormCloseQuery() : form_.EndOperations(abortReason_);
        });
        abortReason_.clear();
        if (answer == app::MainForm::CloseAnswer::Stay) return;
        waitingForUpgrade_ = answer == app::MainForm::CloseAnswer::WaitForUpgrades;
    }
    // The timer keeps running here; each tick in handle retries onClose once UpgradeRunning turns
    // false.
    if (waitingForUpgrade_ && form_.UpgradeRunning()) return;
    waitingForUpgrade_ = false;
    // The timer stops before FormClose so no Timer1Timer runs during or after the close.
    KillTimer(window_, kTimer1);
    run([this] { form_.FormClose(); });
    closed_ = true;
    DestroyWindow(window_);
}

bool MainWindow::preTranslate(MSG& message) {
    if (!IsWindow(window_)) return false;
    const bool ours = message.hwnd == window_ || IsChild(window_, message.hwnd);
    // Messages for windows outside this one go to filters_ in order; the first that returns true
    // consumes the message.
    if (!ours) {
        for (const auto& filter : filters_)
            if (filter(message)) return true;
        return false;
    }
    // Space or Return with neither Ctrl nor Alt held (GetKeyState is negative while a key is down)
    // goes to the form first; a key it uses is not dispatched.
    if (message.message == WM_KEYDOWN && (message.wParam == VK_SPACE || message.wParam == VK_RETURN) &&
        GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        const char key = message.wParam == VK_SPACE ? ' ' : '\r';
        HWND focus = GetFocus();
        // With no focus, or focus on the frame itself, the form gets an empty description.
        const kit::FocusedControl focused = focus && focus != window_ ? binder_.describe(focus) : kit::FocusedControl{};
        bool used = false;
        run([&] { used = form_.FormKeyPress(key, focused); });
        if (used) return true;
    }
    // accelerators stays null until the menu bar is built, so no shortcut is translated before
    // then.
    if (HACCEL accelerators = binder_.accelerators())
        if (TranslateAcceleratorW(window_, accelerators, &message)) return true;
    // IsDialogMessageW gives Tab and arrow-key navigation among the child controls, as the
    // WS_EX_CONTROLPARENT style expects.
    return IsDialogMessageW(window_, &message) != FALSE;
}

std::vector<uint8_t> MainWindow::capture(int& width, int& height) {
    binder_.showPending();
    return CaptureWindow(window_, width, height);
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Before WM_NCCREATE, GWLP_USERDATA is still zero and messages fall to DefWindowProcW; window_
    // is set here because CreateWindowExW has not yet returned it.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<MainWindow*>(create->lpCreateParams)->window_ = window;
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (wParam != kTimer1) break;
            run([this] { form_.Timer1Timer(); });
            // A close held back for an upgrade is finished on the first tick after the upgrade
            // ends.
            if (waitingForUpgrade_ && !form_.UpgradeRunning()) onClose();
            return 0;
        case kWakeUp: processPostedEvents(); return 0;
        case kStartUp:
            run([this] { form_.FormShow(); });
            startupDone_ = true;
            if (onStartupDone) onStartupDone();
            return 0;
        case WM_CLOSE: onClose(); return 0;
        case WM_ACTIVATE:
            // The engineer's window active again: its boxes are boxes.
            if (LOWORD(wParam) != WA_INACTIVE && faces_) faces_->setProductionActive(false);
            break;
        case WM_DEVICECHANGE:
            // A port came or went: the hot-plug watch looks at once.
            if (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)
                run([this] { form_.PortsChanged(); });
            // TRUE grants the device-change broadcast.
            return TRUE;
        case WM_DPICHANGED: {
            // Both words of wParam carry the new DPI; lParam points to the system's suggested
            // rectangle for it.
            dpi_ = HIWORD(wParam);
            binder_.setDpi(dpi_);
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            relayout();
            return 0;
        }
        case WM_DESTROY:
            KillTimer(window_, kTimer1);
            // WM_QUIT ends RunMessageLoop only when the window was set to quit when closed.
            if (quitWhenClosed_) PostQuitMessage(0);
            return 0;
        default: break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

int RunMessageLoop(MainWindow& window) {
    MSG message{};
    // GetMessageW returns 0 on WM_QUIT and -1 on error; the > 0 test ends the loop on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (window.preTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // After WM_QUIT, wParam holds the code given to PostQuitMessage, 0 here.
    return static_cast<int>(message.wParam);
}

}  // namespace winview
