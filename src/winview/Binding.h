#pragma once
// What the binder keeps for one bound control: how it shows its model and
// what it does with the control's notifications. Shared by the binding
// files; not for the windows.
#include <functional>
#include <vector>

#include "kit/Controls.h"
#include "kit/Signal.h"
#include "winview/Binder.h"

namespace winview {

struct Binder::Binding {
    HWND window = nullptr;
    kit::Control* model = nullptr;
    kit::ControlKind kind = kit::ControlKind::Other;
    // Shows the model in the control (and its extra parts).
    std::function<void()> refresh;
    // A WM_COMMAND notification from the control or one of its parts.
    std::function<void(HWND from, WORD code)> onCommand;
    // A WM_NOTIFY notification; returns the message's result.
    std::function<LRESULT(NMHDR* header)> onNotify;
    // The control's size changed (or its DPI): places its parts.
    std::function<void()> layout;
    // Follows a new DPI besides the font (widths of columns and panels).
    std::function<void()> rescale;
    // Parts made or owned by the binding, routed to it (radio buttons, an
    // up-down, a caption label).
    std::vector<HWND> parts;
    // A static text's colour; set: WM_CTLCOLOR* paints it.
    bool ownColour = false;
    COLORREF textColour = 0;
    bool whiteBackground = false;  // a read-only edit shown as a page, not grey
    bool bold = false;
    bool fixedFont = false;
    // Above zero while the binding sets the control itself: notifications
    // then are not the operator's.
    int updating = 0;
    kit::Connection connection;
};

// Holds a binding's `updating` count over a scope.
class Updating {
public:
    explicit Updating(Binder::Binding& binding) : binding_(binding) { ++binding_.updating; }
    ~Updating() { --binding_.updating; }
    Updating(const Updating&) = delete;
    Updating& operator=(const Updating&) = delete;

private:
    Binder::Binding& binding_;
};

// Visibility, enabled state and hint, common to every control kind.
void ShowCommon(HWND window, const kit::Control& model);
// The label beside an edit shows the edit's caption and follows its state.
void ShowCaption(HWND caption, const kit::Control& model);
// 0xRRGGBB to a COLORREF (0x00BBGGRR).
inline COLORREF ToColorRef(kit::Colour c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

}  // namespace winview
