// The production view's drawing: the banner, the tiles, the notice line and
// the two big buttons, in GDI, into the window's off-screen picture.
#include <algorithm>

#include "winview/ProductionWindow.h"
#include "winview/Text.h"

namespace winview {

namespace {

constexpr COLORREF kBack = RGB(0xEC, 0xEF, 0xF1);
constexpr COLORREF kBannerBack = RGB(0x26, 0x32, 0x38), kBannerText = RGB(0xEC, 0xEF, 0xF1),
                   kBannerDim = RGB(0xB0, 0xBE, 0xC5);
constexpr COLORREF kTileText = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kStart = RGB(0x1E, 0x9E, 0x4A), kStartPressed = RGB(0x16, 0x7A, 0x39);
constexpr COLORREF kStop = RGB(0xD3, 0x2F, 0x2F), kStopPressed = RGB(0xA8, 0x24, 0x24);
// These match ProductionWindow's own copies, so paint and tick agree on when the notice starts to
// fade and when it is cleared.
constexpr DWORD kNoticeShownMs = 6000, kNoticeFadeMs = 1500;

// Empty or inverted rectangles are skipped; a brush is created and deleted on every call.
void Fill(HDC dc, const RECT& at, COLORREF colour) {
    if (at.right <= at.left || at.bottom <= at.top) return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &at, brush);
    DeleteObject(brush);
}

// Between two colours: 0 = from, 1 = to.
COLORREF Blend(COLORREF from, COLORREF to, double at) {
    // The fraction is clamped, so values past 1 stay at the target colour; e.g. halfway from 0x26
    // to 0xEC gives 38 + 198 * 0.5 = 137.
    const auto mix = [at](int a, int b) { return static_cast<BYTE>(a + (b - a) * std::clamp(at, 0.0, 1.0)); };
    return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
               mix(GetBValue(from), GetBValue(to)));
}

// Leaves the font selected in dc; paint and paintButton restore the previous one. DT_NOPREFIX
// makes an ampersand show as itself.
void Write(HDC dc, const std::string& text, RECT at, HFONT font, COLORREF colour, UINT format) {
    SelectObject(dc, font);
    SetTextColor(dc, colour);
    const std::wstring wide = Wide(text);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &at, format | DT_NOPREFIX);
}

// Floors a row height at 8 pixels, the same floor font applies to type.
int Height(double pixels) { return std::max(8, static_cast<int>(pixels)); }

// A bar of progress: the track and the part done.
void Bar(HDC dc, RECT at, int position, int maximum, COLORREF track, COLORREF done) {
    Fill(dc, at, track);
    // The position is clamped to 0..maximum and the divisor to at least 1; the 64-bit product
    // cannot overflow, e.g. 45 of 60 on a 300-wide track fills 225.
    const int width =
        static_cast<int>(int64_t{at.right - at.left} * std::clamp(position, 0, maximum) / std::max(maximum, 1));
    Fill(dc, RECT{at.left, at.top, at.left + width, at.bottom}, done);
}

}  // namespace

// Draws the whole client area into dc; handle passes an off-screen memory DC and copies the result
// to the screen.
void ProductionWindow::paint(HDC dc) const {
    RECT client{};
    GetClientRect(window_, &client);
    Fill(dc, client, kBack);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    paintBanner(dc);
    for (const Tile& t : tiles_) paintTile(dc, t);
    if (!notice_.empty()) {
        const DWORD shown = GetTickCount() - noticeSince_;
        // Zero for the first 6000 ms, then rising to 1 over 1500 ms: at 6750 ms fade is 0.5 and
        // the text sits halfway from the banner colour to the background it melts into. Unsigned
        // subtraction keeps this right across GetTickCount's wraparound.
        const double fade = shown <= kNoticeShownMs ? 0.0 : static_cast<double>(shown - kNoticeShownMs) / kNoticeFadeMs;
        Write(dc, notice_, noticeAt_, font(22 * scale_, true), Blend(kBannerBack, kBack, fade),
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    SelectObject(dc, oldFont);
}

void ProductionWindow::paintBanner(HDC dc) const {
    Fill(dc, bannerAt_, kBannerBack);
    const double s = scale_;
    const int pad = std::max(4, static_cast<int>(10 * s));
    const int left = bannerAt_.left + pad, right = bannerAt_.right - pad;
    // The left three fifths hold chip, image and checksum; the right part holds the limit, its bar
    // and the yield.
    const int split = left + (right - left) * 3 / 5;
    // Rows are 1.3 times their type size, as layout reserves, and the checksum row takes what is
    // left: at scale 1 the banner is 111 + 20 = 131 high, chip 33, image 28, so the checksum row
    // gets 131 - 10 - 71 = 50.
    const int chipHeight = Height(26 * s * 1.3), imageHeight = Height(22 * s * 1.3);
    const int seriesHeight = banner_.series.empty() ? 0 : Height(22 * s * 1.3);
    const int checksumHeight = bannerAt_.bottom - pad - seriesHeight - (bannerAt_.top + pad + chipHeight + imageHeight);
    int y = bannerAt_.top + pad;
    const UINT line = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    Write(dc, banner_.chip, RECT{left, y, split, y + chipHeight}, font(26 * s, true), kBannerText, line);
    Write(dc, banner_.targetText, RECT{split, y, right, y + chipHeight}, font(24 * s, true), kBannerText,
          line | DT_RIGHT);
    y += chipHeight;
    Write(dc, banner_.image, RECT{left, y, split, y + imageHeight}, font(22 * s, false), kBannerDim, line);
    if (banner_.targetShown) {
        const int barHeight = std::max(6, static_cast<int>(14 * s));
        // Centres the bar vertically in the image row, on the right side.
        const int barTop = y + (imageHeight - barHeight) / 2;
        // The good count over the target, with a target of at least 1; refresh already caps
        // targetGood at target.
        Bar(dc, RECT{split + pad, barTop, right, barTop + barHeight}, static_cast<int>(banner_.targetGood),
            static_cast<int>(std::max<uint32_t>(banner_.target, 1)), RGB(0x45, 0x55, 0x5C), kStart);
    }
    y += imageHeight;
    Write(dc, banner_.checksum, RECT{left, y, split, y + checksumHeight}, font(38 * s, true), kBannerText, line);
    Write(dc, banner_.yield, RECT{split, y, right, y + checksumHeight}, font(22 * s, false), kBannerDim,
          line | DT_RIGHT);
    y += checksumHeight;
    // The series row is drawn only when layout also reserved it, which refresh keeps in step.
    if (seriesHeight)
        Write(dc, banner_.series, RECT{left, y, right, y + seriesHeight}, font(22 * s, false), kBannerDim, line);
}

void ProductionWindow::paintTile(HDC dc, const Tile& tile) const {
    const TileView& v = tile.view;
    const RECT& at = tile.at;
    Fill(dc, at, v.colour);
    const double t = tileScale_;
    const int pad = std::max(4, static_cast<int>(10 * t));
    RECT stop{};
    // The Stop button's screen rectangle, mapped into client coordinates, so the title row can
    // line up with it and stop left of it.
    GetWindowRect(tile.stop, &stop);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&stop), 2);
    // The title row is tall enough for both its type and the button.
    const int titleHeight = std::max(static_cast<int>(22 * t * 1.4), static_cast<int>(stop.bottom - stop.top));
    int top = at.top + pad;
    // The chip's serial in the top row, left of Stop: it costs the tile no
    // height; the title gives way to it.
    int titleRight = stop.left - pad;
    if (!v.serial.empty()) {
        SelectObject(dc, font(22 * t, true));
        const std::wstring serial = Wide(v.serial);
        SIZE size{};
        GetTextExtentPoint32W(dc, serial.c_str(), static_cast<int>(serial.size()), &size);
        // The serial is right-aligned to end a pad left of Stop, but never starts left of the
        // tile's padding; the title's right edge then moves left of it.
        const int serialLeft = std::max<int>(at.left + pad, titleRight - size.cx);
        Write(dc, v.serial, RECT{serialLeft, top, titleRight, top + titleHeight}, font(22 * t, true), kTileText,
              DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_END_ELLIPSIS);
        titleRight = serialLeft - pad;
    }
    // The max keeps the title rectangle from inverting when the serial takes the whole row.
    Write(dc, v.title, RECT{at.left + pad, top, std::max<int>(at.left + pad, titleRight), top + titleHeight},
          font(22 * t, true), kTileText, DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS);
    top += titleHeight;

    // From the bottom up: the counts, the progress, the detail.
    int bottom = at.bottom - pad;
    const int countsHeight = Height(20 * t * 1.4);
    Write(dc, v.counts, RECT{at.left + pad, bottom - countsHeight, at.right - pad, bottom}, font(20 * t, false),
          kTileText, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS);
    // Half a pad separates the counts from the row above.
    bottom -= countsHeight + pad / 2;
    // The bar takes room only while it shows, as a hidden widget would.
    if (v.progressShown) {
        const int barHeight = std::max(6, static_cast<int>(16 * t));
        Bar(dc, RECT{at.left + pad, bottom - barHeight, at.right - pad, bottom}, v.position, v.maximum,
            Blend(v.colour, RGB(0, 0, 0), 0.25), kTileText);
        bottom -= barHeight + pad / 2;
    }
    // The detail's lines as it wraps, two at most.
    const int detailLine = Height(20 * t * 1.3);
    RECT measure{at.left + pad, 0, at.right - pad, 0};
    SelectObject(dc, font(20 * t, false));
    const std::wstring detail = Wide(v.detail);
    // DT_CALCRECT only measures: with the width fixed it sets measure.bottom to the wrapped text's
    // height.
    DrawTextW(dc, detail.c_str(), static_cast<int>(detail.size()), &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    // Between one and two lines: at tile scale 1 a line is 26, so text measuring 78 gets 52 and
    // its third line is clipped.
    const int detailHeight = std::clamp(static_cast<int>(measure.bottom), detailLine, 2 * detailLine);
    Write(dc, v.detail, RECT{at.left + pad, bottom - detailHeight, at.right - pad, bottom}, font(20 * t, false),
          kTileText, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
    bottom -= detailHeight;
    // The big state word fills whatever lies between the title row and the detail; the max keeps
    // the rectangle valid when the tile is too short.
    Write(dc, v.state, RECT{at.left + pad, top, at.right - pad, std::max(top, bottom)}, font(64 * t, true), kTileText,
          DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

// Only Start and Stop are owner-drawn, so anything that is not Start is drawn as Stop.
void ProductionWindow::paintButton(const DRAWITEMSTRUCT& item) const {
    const bool start = item.hwndItem == start_;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const COLORREF colour = start ? (pressed ? kStartPressed : kStart) : (pressed ? kStopPressed : kStop);
    HDC dc = item.hDC;
    // The background fill shows in the corners the rounded shape leaves out.
    Fill(dc, item.rcItem, kBack);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    const int round = std::max(4, static_cast<int>(12 * scale_));
    // With a null pen RoundRect fills one pixel short on the right and bottom, so the edges are
    // extended by one to cover the item.
    RoundRect(dc, item.rcItem.left, item.rcItem.top, item.rcItem.right + 1, item.rcItem.bottom + 1, round, round);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    // Kept so the font in the item's DC is restored after Write selects the big one.
    HGDIOBJ oldFont = SelectObject(dc, font(34 * scale_, true));
    Write(dc, WindowText(item.hwndItem), item.rcItem, font(34 * scale_, true), kTileText,
          DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, oldFont);
    if (item.itemState & ODS_FOCUS) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -4, -4);
        SetTextColor(dc, kTileText);
        DrawFocusRect(dc, &focus);
    }
}

}  // namespace winview
