/*
 * Draws the production statistics in a fixed 96-DPI layout. The window is scaled to the display's
 * DPI when it paints. The constructor creates the window with this object as its create parameter,
 * sizes it for the DPI and hooks the records' Changed signal to refresh. refresh copies the
 * session and day figures and invalidates the window. WM_PAINT draws them into a memory bitmap and
 * copies it to the screen in one step. Closing only hides the window; the destructor unhooks
 * Changed and destroys it.
 */
#include "winview/StatisticsWindow.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "winview/ModelDialog.h"
#include "winview/Text.h"
#include "winview/Window.h"

namespace winview {

namespace {

// Room for the four operations kept out of the yield under the tables.
constexpr int kWidth = 640, kHeight = 480, kChartHeight = 200;
// The good and failed colours are shared by the bars and by the legend at the bottom.
constexpr COLORREF kGood = RGB(0x2e, 0x9e, 0x4a), kFailed = RGB(0xd0, 0x36, 0x2c), kHour = RGB(0x3a, 0x6e, 0xc8);
// There is no sizing border or maximize box, so the client area keeps the fixed layout size.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The attribute lets GCC and Clang check the arguments against the format. vsnprintf cuts any text
// beyond 255 bytes.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string Row(const std::string& name, const app::YieldFigures& f) {
    // The widths (10, 7, 7 and 6.1 plus '%') match the header row DrawTable prints, so the columns
    // line up.
    return Format("%-10s  %7u  %7u  %6.1f%%", name.c_str(), f.Good, f.Failed, f.YieldPercent());
}

// Text with its baseline at y.
void Text(HDC dc, int x, int y, const std::string& text) {
    // The baseline alignment comes from the SetTextAlign call the caller made.
    const std::wstring wide = Wide(text);
    TextOutW(dc, x, y, wide.c_str(), static_cast<int>(wide.size()));
}

void Fill(HDC dc, int left, int top, int width, int height, COLORREF colour) {
    // Sizes of zero or less draw nothing; a channel with no failed chips, for example, gets no red
    // part.
    if (width <= 0 || height <= 0) return;
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT at{left, top, left + width, top + height};
    FillRect(dc, &at, brush);
    DeleteObject(brush);
}

void Line(HDC dc, int x1, int y, int x2) {
    // Drawn with whatever pen is selected in dc.
    MoveToEx(dc, x1, y, nullptr);
    LineTo(dc, x2, y);
}

int LineHeight(HDC dc) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // Measures the font selected in dc at the time of the call, so select the font before asking.
    return metrics.tmHeight + metrics.tmExternalLeading;
}

// A table of the figures under a title; returns the y below it.
int DrawTable(HDC dc, HFONT plain, HFONT bold, int x, int y, const std::string& title,
              const app::ProductionFigures& f) {
    // Measured once with the font selected on entry; plain and bold are made at the same height.
    const int line = LineHeight(dc);
    SelectObject(dc, bold);
    Text(dc, x, y, title);
    y += line;
    Text(dc, x, y, Format("%-10s  %7s  %7s  %7s", "", "good", "failed", "yield"));
    SelectObject(dc, plain);
    // One row per channel, taken from the figures by the channel's Index().
    for (protocol::ChannelNumber n : protocol::kAllChannels) {
        y += line;
        Text(dc, x, y, Row("Channel " + std::to_string(n.Value()), f.Channels[n.Index()]));
    }
    y += line;
    SelectObject(dc, bold);
    Text(dc, x, y, Row("Total", f.Total));
    SelectObject(dc, plain);
    // Blank checks, verifies, ...: counted, but no chips made.
    for (const auto& [operation, counts] : f.OtherOperations) {
        y += line;
        // These operations make no chips, so their yield column shows "-".
        Text(dc, x, y, Format("%-10s  %7u  %7u  %7s", operation.c_str(), counts.Good, counts.Failed, "-"));
    }
    // The baseline one line below the last row, where the caller can start the next block.
    return y + line;
}

HFONT MonoFont(bool bold) {
    LOGFONTW f{};
    // 9 points at 96 DPI is 12 pixels; the negative height asks for the character height. The real
    // DPI comes from the world transform.
    f.lfHeight = -MulDiv(9, 96, 72);
    f.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    f.lfCharSet = DEFAULT_CHARSET;
    f.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    lstrcpynW(f.lfFaceName, L"Consolas", LF_FACESIZE);
    return CreateFontIndirectW(&f);
}

}  // namespace

StatisticsWindow::StatisticsWindow(app::MainForm& form, HWND owner) : form_(form), owner_(owner) {
    InitControls();
    RegisterWindowClass(kClass, Procedure);
    // Procedure stores this pointer on WM_NCCREATE, so handle already receives the messages sent
    // during CreateWindowExW.
    window_ = CreateWindowExW(0, kClass, L"Production Statistics", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, kWidth,
                              kHeight, owner, nullptr, Instance(), this);
    const UINT dpi = WindowDpi(owner ? owner : window_);
    // kWidth and kHeight are the client size in 96-DPI units. AdjustWindowRectExForDpi adds the
    // frame for that DPI.
    RECT frame{0, 0, Scaled(kWidth, dpi), Scaled(kHeight, dpi)};
    AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, dpi);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Assigned, not added, so it takes the place of any earlier handler. Every change of the chip
    // records repaints the window.
    form_.ChipRecords.Changed = [this] { refresh(); };
    refresh();
}

StatisticsWindow::~StatisticsWindow() {
    form_.ChipRecords.Changed = nullptr;
    if (IsWindow(window_)) DestroyWindow(window_);
}

void StatisticsWindow::refresh() {
    session_ = form_.ChipRecords.Session();
    // Today's figures are read from the records folder for the form clock's local date.
    today_ = app::DayFigures(form_.ChipRecords.Folder(), form_.Clock().IsoLocalTimeText());
    InvalidateRect(window_, nullptr, FALSE);
}

void StatisticsWindow::show() {
    // Centred only on the first show; after that the window stays where the user put it.
    if (!placed_) {
        placed_ = true;
        CentreWindow(window_, owner_);
    }
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
}

void StatisticsWindow::paint(HDC dc) const {
    Fill(dc, 0, 0, kWidth, kHeight, GetSysColor(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // The fonts and pen are made for each paint. They are deleted only after the old objects are
    // selected back, because GDI objects must not be deleted while selected.
    HFONT plain = MonoFont(false), bold = MonoFont(true);
    HGDIOBJ oldFont = SelectObject(dc, plain);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const int line = LineHeight(dc);
    int y = 10 + line;
    // The two tables sit side by side at x 12 and 330, and the charts start below the taller one.
    const int left = DrawTable(dc, plain, bold, 12, y, "Since start-up", session_);
    y = std::max(left, DrawTable(dc, plain, bold, 330, y, "Today (records file)", today_));

    // Today's good and failed chips per channel, one stacked bar each.
    y += line + 10;
    constexpr int kBarsLeft = 20, kChartWidth = 280;
    const int bottom = y + kChartHeight;
    Text(dc, kBarsLeft, y - 4, "Chips per channel, today");
    // Starting at 1 keeps the divisions below from dividing by zero on a day with no chips. The
    // bars are scaled to the largest Chips() of the channels.
    uint32_t most = 1;
    for (const auto& c : today_.Channels) most = std::max(most, c.Chips());
    // With four channels each slot is 70 pixels, and each bar is 35 wide, starting a quarter slot
    // in, so it is centred.
    const int slot = kChartWidth / protocol::kChannelCount;
    SetTextAlign(dc, TA_BASELINE | TA_CENTER);
    for (protocol::ChannelNumber n : protocol::kAllChannels) {
        const app::YieldFigures& c = today_.Channels[n.Index()];
        const int x = kBarsLeft + n.Index() * slot + slot / 4;
        // Done in 64 bits so 200 times a large count cannot overflow. For example, 30 good out of
        // a largest 60 gives 100 pixels.
        const int good = static_cast<int>(int64_t{kChartHeight} * c.Good / most);
        const int failed = static_cast<int>(int64_t{kChartHeight} * c.Failed / most);
        Fill(dc, x, bottom - good, slot / 2, good, kGood);
        // The failed part is stacked on top of the good part.
        Fill(dc, x, bottom - good - failed, slot / 2, failed, kFailed);
        Text(dc, kBarsLeft + n.Index() * slot + slot / 2, bottom + line,
             Format("%d: %.1f%%", n.Value(), c.YieldPercent()));
    }
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    Line(dc, kBarsLeft, bottom, kBarsLeft + kChartWidth);

    // Today's chips per hour.
    constexpr int kHoursLeft = 340;
    Text(dc, kHoursLeft, y - 4, "Chips per hour, today");
    uint32_t peak = 1;
    for (uint32_t h : today_.ChipsPerHour) peak = std::max(peak, h);
    // 280 / 24 gives 11 pixels per hour, and 9-pixel bars leave a 2-pixel gap. The 24 bars span
    // 264 pixels.
    const int w = kChartWidth / 24;
    for (int h = 0; h < 24; ++h) {
        const int height = static_cast<int>(int64_t{kChartHeight} * today_.ChipsPerHour[h] / peak);
        Fill(dc, kHoursLeft + h * w, bottom - height, w - 2, height, kHour);
        // Hour labels at 0, 6, 12 and 18.
        if (h % 6 == 0) Text(dc, kHoursLeft + h * w, bottom + line, std::to_string(h));
    }
    Line(dc, kHoursLeft, bottom, kHoursLeft + kChartWidth);
    SetTextAlign(dc, TA_BASELINE | TA_RIGHT);
    // Right-aligned at the chart's right edge, one line above the chart's title.
    Text(dc, kHoursLeft + kChartWidth, y - line - 4, Format("peak %u/h", peak));

    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetTextColor(dc, kGood);
    // The legend's baseline is 10 units above the bottom of the 480-unit layout.
    Text(dc, 12, kHeight - 10, "good");
    SetTextColor(dc, kFailed);
    Text(dc, 60, kHeight - 10, "failed");

    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
    DeleteObject(pen);
    DeleteObject(plain);
    DeleteObject(bold);
}

LRESULT CALLBACK StatisticsWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_NCCREATE find no pointer in GWLP_USERDATA and go to
    // DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<StatisticsWindow*>(create->lpCreateParams)->window_ = window;
    }
    auto* self = reinterpret_cast<StatisticsWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT StatisticsWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // WM_PAINT fills the whole client area, so skipping the erase avoids flicker.
        case WM_ERASEBKGND: return 1;  // painted whole in WM_PAINT
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC screen = BeginPaint(window_, &ps);
            RECT client{};
            GetClientRect(window_, &client);
            // Drawn in the 96-DPI layout into a picture, then shown at once.
            HDC memory = CreateCompatibleDC(screen);
            // Made compatible with the screen DC, because a new memory DC holds only a 1x1
            // monochrome bitmap.
            HBITMAP picture = CreateCompatibleBitmap(screen, client.right, client.bottom);
            HGDIOBJ old = SelectObject(memory, picture);
            // SetWorldTransform needs GM_ADVANCED.
            SetGraphicsMode(memory, GM_ADVANCED);
            // At 144 DPI the scale is 1.5, so the 640-unit layout covers 960 pixels.
            const float scale = static_cast<float>(WindowDpi(window_)) / 96.0f;
            const XFORM transform{scale, 0, 0, scale, 0, 0};
            SetWorldTransform(memory, &transform);
            paint(memory);
            // Reset so the copy to the screen is pixel for pixel.
            ModifyWorldTransform(memory, nullptr, MWT_IDENTITY);
            BitBlt(screen, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteObject(picture);
            DeleteDC(memory);
            EndPaint(window_, &ps);
            return 0;
        }
        // Hidden, not destroyed: the object and its window live until their owner drops them, and
        // show brings the window back.
        case WM_CLOSE: ShowWindow(window_, SW_HIDE); return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            // Takes the rectangle Windows suggests for the new DPI; the next paint uses the new
            // scale.
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            InvalidateRect(window_, nullptr, FALSE);
            return 0;
        }
        // Cleared so that no later message reaches the object; DefWindowProcW still runs.
        case WM_NCDESTROY: SetWindowLongPtrW(window_, GWLP_USERDATA, 0); break;
        default: break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace winview
