#pragma once
// The Win32 window of a dialog model: controls made at their places in a
// 96-DPI layout (scaled for the owner's monitor) and bound to the model's
// controls, the model's handlers run through a guard, and the window closes
// as soon as a handler has given the model a result (OK, Cancel). Escape and
// the close box press the model's Cancel button; a dialog without one closes
// as Cancel. Modal: the owner is disabled while the window's own message
// loop runs.
#include <functional>
#include <memory>
#include <string>

#include "kit/Ui.h"
#include "winview/Binder.h"
#include "winview/Win32.h"

namespace winview {

class ModelDialog {
public:
    // The window class of every dialog of the view (tests find them by it).
    static constexpr const wchar_t* kClass = L"RombexModelDialog";

    // result reads the model's result, None when the window opens; cancel
    // is the model's Cancel button, or null when it has none.
    ModelDialog(HWND owner, const std::string& caption, const Invoker& invoke, std::function<kit::ModalResult()> result,
                kit::Button* cancel);
    ~ModelDialog();
    ModelDialog(const ModelDialog&) = delete;
    ModelDialog& operator=(const ModelDialog&) = delete;

    HWND handle() const { return window_; }
    Binder& binder() { return *binder_; }
    UINT dpi() const { return dpi_; }

    // A control at a place of the 96-DPI layout. id: IDOK for the button
    // Enter presses, IDCANCEL for the one Escape presses.
    HWND make(const wchar_t* windowClass, DWORD style, int left, int top, int width, int height, int id = 0,
              DWORD exStyle = 0);
    SpinEditControls makeSpin(int left, int top, int width, int height);

    // Shows the window modally with a client area of the 96-DPI layout's
    // size, centred on its owner (or on the screen), the focus on focus,
    // until it closes; returns the model's result, Cancel when it gave none.
    kit::ModalResult run(int clientWidth, int clientHeight, HWND focus);
    // The window opens in the middle of the screen rather than of its owner.
    void centreOnScreen() { onScreen_ = true; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void cancel();

    HWND owner_;
    HWND window_ = nullptr;
    UINT dpi_ = 96;
    Invoker invoke_;
    std::function<kit::ModalResult()> result_;
    kit::Button* cancel_;
    std::unique_ptr<Binder> binder_;
    bool done_ = false;
    bool onScreen_ = false;
};

// Centres a top-level window on another (its owner), or on the monitor's
// work area when over is null; kept on that monitor.
void CentreWindow(HWND window, HWND over);

}  // namespace winview
