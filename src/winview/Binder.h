#pragma once
// Binds Win32 controls to the form's control models, one binding per
// control kind. A binding shows the model in its control, re-reads the
// model whenever the model notifies, and hands the operator's changes back
// to the model through the form's central guard (so the model's handlers
// run as on any click).
//
// The binder subclasses the parent of every control it binds, so the
// notifications (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, WM_CONTEXTMENU) reach
// it without the windows forwarding anything. It owns its connections to
// the models: destroy it before the models. Its windows may go first (a
// binding whose control is gone no longer refreshes; the subclasses end
// with their windows), as the main window's do.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/Controls.h"
#include "winview/Text.h"
#include "winview/Win32.h"
#include "winview/Window.h"

namespace app {
class ListBox;
}

namespace winview {

// Runs an operator action through the form's central guard.
using Invoker = std::function<void(const std::function<void()>&)>;

class Binder {
public:
    explicit Binder(Invoker invoke);
    ~Binder();
    Binder(const Binder&) = delete;
    Binder& operator=(const Binder&) = delete;

    // A push button (BS_PUSHBUTTON).
    void bind(HWND button, kit::Button& model);
    // A check box (BS_AUTOCHECKBOX).
    void bind(HWND checkBox, kit::CheckBox& model);
    // A group box (BS_GROUPBOX); the radio buttons are made from the items,
    // inside it, in the given number of columns.
    void bind(HWND groupBox, kit::RadioGroup& model, int columns);
    // A drop-down list (CBS_DROPDOWNLIST).
    void bind(HWND comboBox, kit::ComboBox& model);
    // caption: the label beside the edit, which shows the model's caption.
    void bind(HWND edit, kit::Edit& model, HWND caption = nullptr);
    void bind(const SpinEditControls& spin, kit::SpinEdit& model, HWND caption = nullptr);
    // A static text (SS_NOPREFIX); its colour and weight are the model's.
    void bind(HWND label, kit::Label& model);
    void bind(HWND groupBox, kit::Group& model);
    // A progress bar; its bar colour is the model's (the theme is turned
    // off for it, since visual styles ignore the colour).
    void bind(HWND progressBar, kit::Gauge& model);
    // A read-only multi-line edit; its context menu is bound separately
    // (bindPopup).
    void bind(HWND memo, kit::Memo& model);
    // A status bar; the panels' widths are the model's, scaled.
    void bind(HWND statusBar, kit::StatusBar& model);
    // A tab control; pages: one container window per page of the model, in
    // the model's order, shown while its tab is the current one.
    void bind(HWND tabControl, kit::PageControl& model, const std::vector<HWND>& pages);
    // The window's menu bar, made from the main menu's items.
    void bind(HWND window, kit::MenuItem& mainMenu);
    // A context menu: shown on the owner's WM_CONTEXTMENU.
    void bindPopup(HWND owner, kit::MenuItem& popup);
    // A report list view with LVS_OWNERDATA: rows are asked for as shown.
    void bind(HWND listView, kit::Grid& model);
    // A list box (LBS_NOTIFY).
    void bind(HWND listBox, app::ListBox& model);

    // The menus' shortcuts (built with the menu bar; null before): the
    // message loop translates them for the window the menu is bound to.
    HACCEL accelerators() const { return accelerators_; }
    HWND acceleratorWindow() const { return menuWindow_; }

    // The log and the gauges follow a busy model at a bounded pace; this
    // shows at once what they still hold back (before a screenshot).
    void showPending();

    // The window moved to a monitor of another DPI: fonts and the status
    // bar's panels follow (the window places its controls itself).
    void setDpi(UINT dpi);
    UINT dpi() const { return dpi_; }

    // What the binder knows about a bound control, for the key preview:
    // the control kind and the model's name (Window when not bound).
    kit::FocusedControl describe(HWND control) const;

    struct Binding;  // one bound control (Binding.h)
    struct State;    // menus, paced refreshes, tooltips (BinderState.h)

private:
    Binding& add(HWND control, kit::Control& model, kit::ControlKind kind);
    // Routes a part's notifications (a radio button, an up-down) to a binding.
    void route(HWND part, Binding& binding);
    // Subclasses a window so its children's notifications reach the binder.
    void adopt(HWND container);
    // Runs the binding's refresh on every change of its model, and once now.
    void observe(Binding& binding, kit::Control& model);
    // What a control calls with a change the operator made: runs it through
    // the guard, then shows the model as it now is (a handler may have
    // refused or altered the change).
    void userChange(Binding& binding, const std::function<void()>& change);
    // The popup bound to the owner, at a WM_CONTEXTMENU's point; false
    // when the owner has none.
    bool showPopup(HWND owner, LPARAM at);
    static LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                          DWORD_PTR self);
    bool handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    Invoker invoke_;
    UINT dpi_ = 96;
    std::unique_ptr<State> state_;
    HWND menuWindow_ = nullptr;
    HACCEL accelerators_ = nullptr;
};

}  // namespace winview
