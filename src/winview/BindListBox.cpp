// Binding of the list box. The operator's click reaches the model once per
// click: a press that moves the selection clicks at once (as do the arrow
// keys), a click on the item already selected clicks on release, and the
// second press of a double click is the double click alone.
#include <memory>

#include "app/ListBox.h"
#include "winview/Binder.h"
#include "winview/BinderState.h"
#include "winview/Binding.h"

namespace winview {

namespace {

constexpr UINT_PTR kListSubclass = 0x4C495354;  // "LIST"

struct ListState {
    int pressedOn = -1;  // the selected row when the button went down
    std::function<void(int row)> clickedAgain;
};

LRESULT CALLBACK ListProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref) {
    auto* state = reinterpret_cast<ListState*>(ref);
    switch (message) {
        case WM_LBUTTONDOWN: state->pressedOn = static_cast<int>(SendMessageW(w, LB_GETCURSEL, 0, 0)); break;
        case WM_LBUTTONDBLCLK: state->pressedOn = -1; break;
        case WM_LBUTTONUP: {
            const int pressed = state->pressedOn;
            state->pressedOn = -1;
            const LRESULT hit = SendMessageW(w, LB_ITEMFROMPOINT, 0, lParam);
            const int row = LOWORD(hit);
            const bool outside = HIWORD(hit) != 0;
            const LRESULT result = DefSubclassProc(w, message, wParam, lParam);
            if (!outside && pressed >= 0 && row == pressed && state->clickedAgain) state->clickedAgain(row);
            return result;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(w, ListProc, kListSubclass);
            delete state;
            return DefSubclassProc(w, message, wParam, lParam);
        default: break;
    }
    return DefSubclassProc(w, message, wParam, lParam);
}

}  // namespace

void Binder::bind(HWND w, app::ListBox& m) {
    Binding& b = add(w, m, kit::ControlKind::ListBox);
    auto shown = std::make_shared<std::vector<std::string>>();
    b.refresh = [w, &m, &b, shown] {
        Updating updating(b);
        if (*shown != m.items()) {
            SendMessageW(w, WM_SETREDRAW, FALSE, 0);
            SendMessageW(w, LB_RESETCONTENT, 0, 0);
            for (const auto& item : m.items())
                SendMessageW(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
            SendMessageW(w, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(w, nullptr, TRUE);
            *shown = m.items();
        }
        if (SendMessageW(w, LB_GETCURSEL, 0, 0) != m.itemIndex()) SendMessageW(w, LB_SETCURSEL, m.itemIndex(), 0);
        ShowCommon(w, m);
    };
    b.onCommand = [this, w, &m, &b](HWND, WORD code) {
        if (code == LBN_SELCHANGE) {
            const int row = static_cast<int>(SendMessageW(w, LB_GETCURSEL, 0, 0));
            if (row >= 0 && row != m.itemIndex()) userChange(b, [&m, row] { m.click(row); });
        } else if (code == LBN_DBLCLK) {
            // Its first press was a click of its own.
            userChange(b, [&m] {
                if (m.enabled()) m.doubleClicked();
            });
        }
    };
    // Owned by the subclass for the list's lifetime.
    auto* state = new ListState;
    state->clickedAgain = [this, alive = std::weak_ptr<bool>(state_->alive), &m, &b](int row) {
        if (!alive.expired()) userChange(b, [&m, row] { m.click(row); });
    };
    SetWindowSubclass(w, ListProc, kListSubclass, reinterpret_cast<DWORD_PTR>(state));
    observe(b, m);
}

}  // namespace winview
