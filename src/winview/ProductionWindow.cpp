/*
 * Hosts the production view: a top-level window with a scan field, Start and Stop buttons, and a
 * tile with its own Stop button for each channel, mirroring the board's state. The constructor
 * builds the controls, hooks their keys through a subclass, listens to the board and the optional
 * ProductionUi for changes and notices, sizes the window to two thirds of its monitor and starts a
 * 100 ms timer. Each tick copies the board into the tile and banner views when the board reported
 * a change or every fifth tick. layout turns the client size into rectangles, scales and a font
 * cache that paint reads. Clicks and keys reach the board through form_.Invoke rather than
 * directly.
 */
#include "winview/ProductionWindow.h"

#include <algorithm>
#include <cstdio>

#include "app/AppTitle.h"
#include "winview/Capture.h"
#include "winview/Text.h"
#include "winview/Window.h"

namespace winview {

namespace {

// The design size: type and spacing scale from it with the window.
constexpr double kDesignWidth = 1280.0, kDesignHeight = 720.0;
// A window this much wider than high shows the tiles in one row.
constexpr double kWideRatio = 2.3;
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 100;
constexpr int kChannelsEveryTicks = 5;  // online and port changes: twice a second
constexpr DWORD kNoticeShownMs = 6000, kNoticeFadeMs = 1500;
constexpr int kMinWidth = 800, kMinHeight = 480;
constexpr UINT_PTR kKeySubclass = 0x50524F44;  // "PROD"
// Tile Stop ids run from 110 upward, one per channel; WM_COMMAND maps them back to channel numbers
// starting at 1.
constexpr int kStartId = 101, kStopId = 102, kTileStopId = 110;

// Upper-case, always four digits: 0x1A2B gives "1A2B" and 0x00FF gives "00FF".
std::string Hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// Milliseconds to seconds with one decimal: 12345 gives "cycle 12.3 s".
std::string CycleText(const std::optional<int64_t>& ms) {
    if (!ms) return "cycle –";
    char text[32];
    std::snprintf(text, sizeof text, "cycle %.1f s", static_cast<double>(*ms) / 1000.0);
    return text;
}

// Busy shows an integer percentage with Maximum floored at 1, e.g. position 37 of 120 gives 30 %;
// Fail shows the code as two hex digits.
std::string DetailText(const app::ProductionTile& t) {
    using app::TileState;
    switch (t.State) {
        case TileState::Offline: return "no unit connected";
        case TileState::Ready: return "ready for the next chip";
        case TileState::Busy: return t.Step + "  " + std::to_string(100 * t.Position / std::max(t.Maximum, 1)) + " %";
        case TileState::Upgrading: return "firmware upgrade: do not unplug";
        case TileState::Pass: return "chip good";
        case TileState::Fail: {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", t.Code);
            return t.Reason + "  (code " + code + ")";
        }
        case TileState::Limit: return "production limit reached";
    }
    // Reached only for a state the switch does not name.
    return {};
}

}  // namespace

ProductionWindow::ProductionWindow(app::MainForm& form, app::ProductionUi* faces, HWND owner)
    : form_(form), faces_(faces), board_(form), owner_(owner) {
    InitControls();
    RegisterWindowClass(kClass, Procedure);
    const std::wstring title = Wide(std::string("Production – ") + app::kAppTitle);
    // this travels as the creation parameter so Procedure can attach the object and set window_
    // during CreateWindowExW.
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              CW_USEDEFAULT, CW_USEDEFAULT, kMinWidth, kMinHeight, owner, nullptr, Instance(), this);
    // Bound controls hand their changes to the form's thread through Invoke.
    binder_ = std::make_unique<Binder>([&form](const std::function<void()>& h) { form.Invoke(h); });

    // Controls start with an empty rectangle; layout gives them their places.
    scan_ = CreateControl(window_, L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, RECT{}, L"", WS_EX_CLIENTEDGE);
    SendMessageW(scan_, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"Scan a job code"));
    binder_->bind(scan_, board_.ScanField);
    start_ = CreateControl(window_, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, RECT{}, L"Start");
    stop_ = CreateControl(window_, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, RECT{}, L"Stop");
    SetWindowLongPtrW(start_, GWLP_ID, kStartId);
    SetWindowLongPtrW(stop_, GWLP_ID, kStopId);
    // The tile Stop buttons have no WS_TABSTOP, so Tab skips them.
    for (int i = 0; i < protocol::kChannelCount; ++i) {
        tiles_[i].stop = CreateControl(window_, L"BUTTON", WS_VISIBLE | BS_PUSHBUTTON, RECT{}, L"Stop");
        SetWindowLongPtrW(tiles_[i].stop, GWLP_ID, kTileStopId + i);
    }
    // Escape from wherever the focus is; Enter in the scan field.
    for (HWND control : {scan_, start_, stop_})
        SetWindowSubclass(control, KeyProc, kKeySubclass, reinterpret_cast<DWORD_PTR>(this));
    for (const Tile& t : tiles_) SetWindowSubclass(t.stop, KeyProc, kKeySubclass, reinterpret_cast<DWORD_PTR>(this));

    // A change only marks the view dirty; the next tick refreshes, so a burst of changes costs one
    // refresh.
    listening_ += board_.Changed.connect([this] { dirty_ = true; });
    listening_ += board_.Noticed.connect([this](const std::string& text) { showNotice(text); });
    if (faces_) listening_ += faces_->Noticed.connect([this](const std::string& text) { showNotice(text); });

    // Two thirds of the screen: 1280 x 720 on a 1920 x 1080 one.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // The owner's monitor when there is one, otherwise the new window's.
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    // A 1920 by 1040 work area gives 1280 by 693, centred; 800 by 480 is the floor.
    const int width = std::max(kMinWidth, static_cast<int>(area.right - area.left) * 2 / 3);
    const int height = std::max(kMinHeight, static_cast<int>(area.bottom - area.top) * 2 / 3);
    SetWindowPos(window_, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // Layout comes first so refresh and the first paint have rectangles to use.
    layout();
    refresh();
    SetTimer(window_, kRefreshTimer, kRefreshMs, nullptr);
}

ProductionWindow::~ProductionWindow() {
    setActiveFace(false);
    listening_.clear();
    binder_.reset();  // before the controls it binds
    if (IsWindow(window_)) DestroyWindow(window_);
    // Fonts are deleted only after the window and its controls are gone, so no control is left
    // holding one.
    for (auto& [key, font] : fonts_) DeleteObject(font);
}

void ProductionWindow::show() {
    // Restores a minimised window rather than merely showing it.
    ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window_);
    SetFocus(scan_);
    setActiveFace(true);
}

void ProductionWindow::setActiveFace(bool active) {
    if (faces_) faces_->setProductionActive(active);
}

void ProductionWindow::refresh() {
    dirty_ = false;
    for (protocol::ChannelNumber n : protocol::kAllChannels) {
        const app::ProductionTile t = board_.Tile(n);
        TileView& v = tiles_[n.Index()].view;
        const kit::Colour c = app::StateColour(t.State);
        // kit::Colour packs 0xRRGGBB; GDI's RGB packs the bytes in the other order, so the
        // channels are picked out and repacked.
        v.colour = RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
        v.title = std::to_string(t.Channel) + "   " + (t.Port.empty() ? std::string("no port") : t.Port);
        v.state = app::StateWord(t.State);
        v.detail = DetailText(t);
        v.serial = app::SerialText(t);
        v.progressShown = t.State == app::TileState::Busy || t.State == app::TileState::Upgrading;
        v.maximum = std::max(t.Maximum, 1);
        // A hidden bar keeps position 0.
        v.position = v.progressShown ? std::clamp(t.Position, 0, v.maximum) : 0;
        v.counts = "good " + std::to_string(t.Good) + "     failed " + std::to_string(t.Failed) + "     " +
                   CycleText(t.LastCycleMs);
        v.stopEnabled = t.State == app::TileState::Busy;
        // A tile's Stop button is enabled only while its channel is busy.
        EnableWindow(tiles_[n.Index()].stop, v.stopEnabled);
    }
    const app::JobBanner b = board_.Banner();
    banner_.chip = b.Chip.empty() ? "No chip chosen" : "Chip  " + b.Chip;
    banner_.image = b.ImageLoaded ? "Image  " + b.Image : "No image loaded";
    banner_.checksum =
        b.ImageLoaded ? "Flash CRC " + Hex4(b.FlashCrc) + "    Sum " + Hex4(b.FlashSum) : "Flash CRC –    Sum –";
    banner_.targetShown = b.Target.has_value();
    banner_.target = b.Target.value_or(0);
    // Good is capped at the target so the bar never overruns its track.
    banner_.targetGood = std::min(b.LimitCount, banner_.target);
    banner_.targetText = app::LimitText(b);
    // The series' line takes a row of the banner only while there is one.
    const bool seriesRow = !b.Series.empty();
    // Compared before banner_.series is overwritten: layout is rerun only when a series appears or
    // goes, since the banner's height depends on it.
    const bool relayout = seriesRow != !banner_.series.empty();
    banner_.series = b.Series;
    banner_.yield = "failed " + std::to_string(b.Failed) + "     yield ";
    // Yield is shown only once any chip was counted; otherwise a dash stands in for the
    // percentage.
    if (b.Good + b.Failed) {
        char percent[16];
        std::snprintf(percent, sizeof percent, "%.1f %%", b.YieldPercent);
        banner_.yield += percent;
    } else {
        banner_.yield += "–";
    }
    if (relayout) layout();
    // Every refresh repaints the whole window.
    InvalidateRect(window_, nullptr, FALSE);
}

std::vector<uint8_t> ProductionWindow::capture(int& width, int& height) {
    // Refreshes first so the picture shows the board's current state.
    refresh();
    return CaptureWindow(window_, width, height);
}

void ProductionWindow::showNotice(const std::string& text) {
    notice_ = text;
    noticeSince_ = GetTickCount();
    // Only the notice strip is repainted.
    InvalidateRect(window_, &noticeAt_, FALSE);
}

void ProductionWindow::tick() {
    if (!notice_.empty()) {
        const DWORD shown = GetTickCount() - noticeSince_;
        // Cleared after 7500 ms; because shown is still past 6000, the same tick repaints once
        // more and wipes the text.
        if (shown >= kNoticeShownMs + kNoticeFadeMs) notice_.clear();
        if (shown >= kNoticeShownMs) InvalidateRect(window_, &noticeAt_, FALSE);
    }
    // When dirty_ is set the tick counter is not advanced, since the || stops there.
    if (dirty_ || ++ticks_ % kChannelsEveryTicks == 0) refresh();
}

void ProductionWindow::layout() {
    RECT client{};
    GetClientRect(window_, &client);
    const int width = client.right, height = client.bottom;
    // A minimised window has an empty client area and keeps its old layout.
    if (width <= 0 || height <= 0) return;
    // E.g. a 1280 by 693 client gives min(1.0, 0.9625) = 0.9625.
    scale_ = std::min(width / kDesignWidth, height / kDesignHeight);
    // E.g. 1700 by 700 is wide, since 1700 > 2.3 * 700 = 1610.
    wide_ = width > kWideRatio * height;
    // One row of four tiles is narrower: its type is sized to the tile.
    tileScale_ = wide_ ? std::min(scale_, width / 4.0 / (kDesignWidth / 2)) : scale_;
    for (auto& [key, made] : fonts_) DeleteObject(made);
    // Font sizes depend on the scale, so the cache is emptied; font rebuilds entries on demand.
    fonts_.clear();
    const double s = scale_;
    const int gap = std::max(4, static_cast<int>(10 * s));

    // The banner: three lines on the left, the limit, its bar and the yield
    // on the right.
    const int seriesRow = banner_.series.empty() ? 0 : 22;
    // The same rows paintBanner draws, each 1.3 times its type size, plus a gap above and below.
    const int bannerHeight = static_cast<int>((26 + 22 + 38 + seriesRow) * s * 1.3) + 2 * gap;
    bannerAt_ = RECT{gap, gap, width - gap, gap + bannerHeight};
    // The controls' row at the bottom, the notice above it.
    const int rowHeight = std::max(static_cast<int>(64 * s), 24);
    const int rowTop = height - gap - rowHeight;
    const int noticeHeight = std::max(static_cast<int>(30 * s), static_cast<int>(22 * s * 1.4));
    noticeAt_ = RECT{gap, rowTop - gap - noticeHeight, width - gap, rowTop - gap};
    const int rowWidth = width - 2 * gap;
    // Four units after two inner gaps: scan takes two, Start one and Stop the rest, absorbing
    // rounding. At 1280 wide with gap 10, unit is 310; Start spans 640 to 950 and Stop 960 to
    // 1270.
    const int unit = (rowWidth - 2 * gap) / 4;
    const int scanHeight = std::max(static_cast<int>(52 * s), 20);
    MoveWindow(scan_, gap, rowTop + (rowHeight - scanHeight) / 2, 2 * unit, scanHeight, TRUE);
    MoveWindow(start_, gap + 2 * unit + gap, rowTop, unit, rowHeight, TRUE);
    MoveWindow(stop_, gap + 3 * unit + 2 * gap, rowTop, width - gap - (gap + 3 * unit + 2 * gap), rowHeight, TRUE);
    SendMessageW(scan_, WM_SETFONT, reinterpret_cast<WPARAM>(font(22 * s, false)), TRUE);

    // The tiles between them.
    const int top = bannerAt_.bottom + gap, bottom = noticeAt_.top - gap;
    const int columns = wide_ ? 4 : 2, rows = wide_ ? 1 : 2;
    const int tileWidth = (width - gap * (columns + 1)) / columns;
    // On a short window this can go negative; the tile's bottom is clamped to its top.
    const int tileHeight = (bottom - top - gap * (rows - 1)) / rows;
    const double t = tileScale_;
    const int pad = std::max(4, static_cast<int>(10 * t));
    for (int i = 0; i < protocol::kChannelCount; ++i) {
        // Wide: four in a row by index; otherwise two by two, with indices 0 and 1 on top.
        const int column = wide_ ? i : i % 2, row = wide_ ? 0 : i / 2;
        const int left = gap + column * (tileWidth + gap), tileTop = top + row * (tileHeight + gap);
        tiles_[i].at = RECT{left, tileTop, left + tileWidth, tileTop + std::max(tileHeight, 0)};
        const int stopWidth = static_cast<int>(80 * t) + 8, stopHeight = static_cast<int>(30 * t) + 4;
        MoveWindow(tiles_[i].stop, left + tileWidth - pad - stopWidth, tileTop + pad, stopWidth, stopHeight, TRUE);
        SendMessageW(tiles_[i].stop, WM_SETFONT, reinterpret_cast<WPARAM>(font(16 * t, false)), TRUE);
    }
    InvalidateRect(window_, nullptr, FALSE);
}

// Fonts are cached by whole-pixel height and weight until the next layout; heights below 8 are
// raised to 8.
HFONT ProductionWindow::font(double pixels, bool bold) const {
    const int height = std::max(8, static_cast<int>(pixels));
    HFONT& made = fonts_[{height, bold}];
    if (!made) {
        LOGFONTW f{};
        // A negative height asks for that character height rather than cell height.
        f.lfHeight = -height;
        f.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        f.lfCharSet = DEFAULT_CHARSET;
        f.lfQuality = CLEARTYPE_QUALITY;
        lstrcpynW(f.lfFaceName, HouseFace().c_str(), LF_FACESIZE);
        made = CreateFontIndirectW(&f);
    }
    return made;
}

// Returns true when the key was handled. Escape stops every channel from any hooked control; Enter
// counts only in the scan field.
bool ProductionWindow::key(HWND from, WPARAM key) {
    if (key == VK_ESCAPE) {
        form_.Invoke([this] { board_.Stop(); });
        return true;
    }
    // Enter ends the scan; it never starts programming.
    if (key == VK_RETURN && from == scan_) {
        // The field's text is copied into the board's model before ScanEntered runs, so the board
        // sees what was typed even if no change notification arrived.
        board_.ScanField.setText(WindowText(scan_));
        form_.Invoke([this] { board_.ScanEntered(); });
        return true;
    }
    return false;
}

LRESULT CALLBACK ProductionWindow::KeyProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR self) {
    // self is the window object given at SetWindowSubclass.
    auto* view = reinterpret_cast<ProductionWindow*>(self);
    switch (message) {
        case WM_KEYDOWN:
            if (view->key(control, wParam)) return 0;
            // Tab between the scan field and the two big buttons.
            if (wParam == VK_TAB) {
                // GetNextDlgTabItem skips controls without WS_TABSTOP, so focus cycles scan, Start
                // and Stop, backwards with Shift.
                if (HWND next = GetNextDlgTabItem(view->window_, control, GetKeyState(VK_SHIFT) < 0)) SetFocus(next);
                return 0;
            }
            break;
        case WM_CHAR:
            // The edit would beep at the keys used above.
            if (wParam == VK_ESCAPE || wParam == '\t' || (wParam == '\r' && control == view->scan_)) return 0;
            break;
        // Removes the hook as the control goes, so no call reaches a destroyed control.
        case WM_NCDESTROY: RemoveWindowSubclass(control, KeyProc, kKeySubclass); break;
        default: break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

LRESULT CALLBACK ProductionWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages before WM_NCCREATE find no object and go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<ProductionWindow*>(create->lpCreateParams)->window_ = window;
    }
    auto* self = reinterpret_cast<ProductionWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT ProductionWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: return 1;  // painted whole in WM_PAINT
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC screen = BeginPaint(window_, &ps);
            RECT client{};
            GetClientRect(window_, &client);
            HDC memory = CreateCompatibleDC(screen);
            // Drawn off-screen then copied in one BitBlt; the bitmap is at least 1 by 1 so an
            // empty client area still gets a valid one.
            HBITMAP picture = CreateCompatibleBitmap(screen, std::max(1L, client.right), std::max(1L, client.bottom));
            HGDIOBJ old = SelectObject(memory, picture);
            paint(memory);
            BitBlt(screen, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteObject(picture);
            DeleteDC(memory);
            EndPaint(window_, &ps);
            return 0;
        }
        // Only Start and Stop are owner-drawn, so only they send this.
        case WM_DRAWITEM: paintButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (HIWORD(wParam) != BN_CLICKED) break;
            if (id == kStartId) form_.Invoke([this] { board_.Start(); });
            if (id == kStopId) form_.Invoke([this] { board_.Stop(); });
            // Maps the id back to a 1-based channel: 112 is channel 3.
            if (id >= kTileStopId && id < kTileStopId + protocol::kChannelCount)
                form_.Invoke([this, id] { board_.Stop(protocol::ChannelNumber(id - kTileStopId + 1)); });
            return 0;
        }
        case WM_KEYDOWN:
            if (key(window_, wParam)) return 0;
            break;
        case WM_SIZE: layout(); return 0;
        // The minimum is 800 by 480 client pixels at 96 dpi, scaled and grown by the frame; at 144
        // dpi the client floor is 1200 by 720.
        case WM_GETMINMAXINFO: {
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            const UINT dpi = WindowDpi(window_);
            RECT frame{0, 0, Scaled(kMinWidth, dpi), Scaled(kMinHeight, dpi)};
            AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT, dpi);
            limits->ptMinTrackSize = POINT{frame.right - frame.left, frame.bottom - frame.top};
            return 0;
        }
        case WM_TIMER:
            if (wParam == kRefreshTimer) tick();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) setActiveFace(true);
            break;
        // Closing only hides the window; it lives until the destructor destroys it.
        case WM_CLOSE:
            ShowWindow(window_, SW_HIDE);
            setActiveFace(false);
            if (owner_) SetActiveWindow(owner_);
            return 0;
        // Takes the system's suggested rectangle; the WM_SIZE that follows reruns layout at the
        // new size.
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DESTROY: KillTimer(window_, kRefreshTimer); break;
        // Clears the stored pointer so late messages fall to DefWindowProcW.
        case WM_NCDESTROY: SetWindowLongPtrW(window_, GWLP_USERDATA, 0); break;
        default: break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace winview
