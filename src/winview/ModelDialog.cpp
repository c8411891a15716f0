/*
 * Shows a dialog model as an owned, modal popup window with its own message loop, and closes it as
 * soon as the model has a result. The constructor wraps the caller's invoker so that every handler
 * run through the binder sets done_ once result_ leaves None. make and makeSpin place the controls
 * in the scaled layout. run sizes and centres the window with CentreWindow, disables the owner and
 * loops until done_. Escape, the close box and a WM_CLOSE all go through cancel().
 */
#include "winview/ModelDialog.h"

#include <algorithm>

#include "winview/Text.h"
#include "winview/Window.h"

namespace winview {

namespace {

// Not WS_CLIPCHILDREN: the window paints the background under a group box,
// which draws its frame and caption alone.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

}  // namespace

// A window 400 wide centred over a 300-wide owner at left 1000 gets left = 1000 + (300 - 400) / 2
// = 950. If the work area ends at 1200, it is clamped to 800.
void CentreWindow(HWND window, HWND over) {
    RECT frame{}, target{};
    GetWindowRect(window, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // The monitor is the one of over when given, else of the window itself. rcWork leaves out the
    // taskbar.
    GetMonitorInfoW(MonitorFromWindow(over ? over : window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    // A hidden owner, or one whose rectangle cannot be read, is treated as no owner: the window
    // centres on the work area.
    if (!over || !IsWindowVisible(over) || !GetWindowRect(over, &target)) target = area;
    const LONG width = frame.right - frame.left, height = frame.bottom - frame.top;
    LONG left = target.left + (target.right - target.left - width) / 2;
    LONG top = target.top + (target.bottom - target.top - height) / 2;
    // The right edge is clamped first, so a window wider than the work area keeps its left edge at
    // area.left.
    left = std::max(area.left, std::min(left, area.right - width));
    top = std::max(area.top, std::min(top, area.bottom - height));
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

ModelDialog::ModelDialog(HWND owner, const std::string& caption, const Invoker& invoke,
                         std::function<kit::ModalResult()> result, kit::Button* cancel)
    : owner_(owner), result_(std::move(result)), cancel_(cancel) {
    InitControls();
    RegisterWindowClass(kClass, Procedure);
    // Every handler run through the binder goes through this wrapper. After each one it checks
    // result_, so a handler that gives a result ends run's loop on the next turn.
    invoke_ = [this, invoke](const std::function<void()>& handler) {
        invoke(handler);
        if (result_() != kit::ModalResult::None) done_ = true;
    };
    binder_ = std::make_unique<Binder>(invoke_);
    // this travels as the create parameter for Procedure. The 200 by 100 size is replaced in run.
    window_ = CreateWindowExW(kExStyle, kClass, Wide(caption).c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 200, 100,
                              owner, nullptr, Instance(), this);
    // The DPI is read from the owner when there is one, else from the new window.
    dpi_ = WindowDpi(owner ? owner : window_);
}

ModelDialog::~ModelDialog() {
    // The bindings go before the controls they bind.
    binder_.reset();
    if (IsWindow(window_)) DestroyWindow(window_);
}

HWND ModelDialog::make(const wchar_t* windowClass, DWORD style, int left, int top, int width, int height, int id,
                       DWORD exStyle) {
    // The id is set through GWLP_ID so that GetDlgItem and dialog navigation find IDOK and
    // IDCANCEL.
    HWND control = CreateControl(window_, windowClass, style | WS_VISIBLE, ScaledRect(left, top, width, height, dpi_),
                                 L"", exStyle);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(HouseFont(dpi_)), FALSE);
    if (id != 0) SetWindowLongPtrW(control, GWLP_ID, id);
    return control;
}

SpinEditControls ModelDialog::makeSpin(int left, int top, int width, int height) {
    const SpinEditControls spin = CreateSpinEdit(window_, ScaledRect(left, top, width, height, dpi_));
    SendMessageW(spin.edit, WM_SETFONT, reinterpret_cast<WPARAM>(HouseFont(dpi_)), FALSE);
    return spin;
}

kit::ModalResult ModelDialog::run(int clientWidth, int clientHeight, HWND focus) {
    binder_->setDpi(dpi_);
    RECT frame{0, 0, Scaled(clientWidth, dpi_), Scaled(clientHeight, dpi_)};
    AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, dpi_);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CentreWindow(window_, onScreen_ ? nullptr : owner_);

    // Only an owner that was enabled is re-enabled afterwards, so a nested dialog does not enable
    // a window another dialog still holds disabled.
    const bool ownerWasEnabled = owner_ && IsWindowEnabled(owner_);
    if (ownerWasEnabled) EnableWindow(owner_, FALSE);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    if (focus) SetFocus(focus);
    // Controls that report DLGC_HASSETSEL, such as edits, open with their whole text selected.
    if (focus && SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(focus, EM_SETSEL, 0, -1);

    MSG message{};
    while (!done_ && IsWindow(window_)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // 0 is WM_QUIT and -1 an error. The quit code is posted again so that the outer loop also
        // ends.
        if (got <= 0) {
            // The program is ending: the outer loop sees the quit too.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // Handles Tab, Escape and Enter (through DM_GETDEFID) for the dialog's controls.
        if (IsDialogMessageW(window_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The owner is enabled before the window goes, so that it is the one
    // activated.
    if (ownerWasEnabled) EnableWindow(owner_, TRUE);
    ShowWindow(window_, SW_HIDE);
    if (owner_ && IsWindow(owner_)) SetActiveWindow(owner_);
    const kit::ModalResult result = result_();
    // A window closed without a model result reports Cancel.
    return result == kit::ModalResult::None ? kit::ModalResult::Cancel : result;
}

void ModelDialog::cancel() {
    if (cancel_) invoke_([this] { cancel_->click(); });
    // A Cancel the model refused still closes the window.
    done_ = true;
}

LRESULT CALLBACK ModelDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages before WM_NCCREATE find no pointer and go to DefWindowProcW. window_ is set here
    // because messages come before CreateWindowExW returns.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<ModelDialog*>(create->lpCreateParams)->window_ = window;
    }
    auto* self = reinterpret_cast<ModelDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT ModelDialog::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // Escape in a dialog without a bound Cancel button (a bound
            // button's own click is its binding's).
            if (LOWORD(wParam) == IDCANCEL && lParam == 0) {
                cancel();
                return 0;
            }
            break;
        case DM_GETDEFID:
            // Enter presses OK, as in a dialog of the system.
            if (GetDlgItem(window_, IDOK)) return MAKELRESULT(IDOK, DC_HASDEFID);
            return 0;
        case WM_CLOSE: cancel(); return 0;
        // Cleared so that no later message reaches a dialog object that may already be gone.
        case WM_NCDESTROY: SetWindowLongPtrW(window_, GWLP_USERDATA, 0); break;
        default: break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace winview
