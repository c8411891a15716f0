// Binding of the channels' progress bars. A running channel moves its gauge
// with every block a unit answers (hundreds of times a second on four
// channels); the bar follows the model at most once per kGaugeRefreshMs.
// Visibility and the enabled state follow at once.
//
// Visual styles paint a progress bar in the theme's colour whatever
// PBM_SETBARCOLOR says; the bars are therefore unthemed, so the model's
// colour (blue while running, red on a failure) shows.
#include "winview/Win32.h"
// After the Windows headers.
#include <uxtheme.h>

#include <algorithm>

#include "winview/Binder.h"
#include "winview/BinderState.h"
#include "winview/Binding.h"

namespace winview {

namespace {

constexpr UINT kGaugeRefreshMs = 100;

void ShowProgress(HWND w, const kit::Gauge& m) {
    const int maximum = std::max(1, m.maxValue());
    const int value = std::clamp(m.progress(), 0, maximum);
    if (static_cast<int>(SendMessageW(w, PBM_GETRANGE, FALSE, 0)) != maximum)
        SendMessageW(w, PBM_SETRANGE32, 0, maximum);
    if (static_cast<int>(SendMessageW(w, PBM_GETPOS, 0, 0)) != value) SendMessageW(w, PBM_SETPOS, value, 0);
    const COLORREF colour = ToColorRef(m.foreColour());
    if (static_cast<COLORREF>(SendMessageW(w, PBM_GETBARCOLOR, 0, 0)) != colour)
        SendMessageW(w, PBM_SETBARCOLOR, 0, static_cast<LPARAM>(colour));
}

}  // namespace

void Binder::bind(HWND w, kit::Gauge& m) {
    SetWindowTheme(w, L"", L"");
    Binding& b = add(w, m, kit::ControlKind::Gauge);
    ShowProgress(w, m);
    const UINT_PTR paced = state_->addPaced(kGaugeRefreshMs, true, [w, &m] {
        if (IsWindow(w)) ShowProgress(w, m);
        return false;
    });
    b.refresh = [this, w, &m, paced] {
        ShowCommon(w, m);
        state_->schedule(paced);
    };
    observe(b, m);
}

}  // namespace winview
