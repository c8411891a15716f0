// The about box: a picture of a chip in its socket, the product and version
// lines, OK; a small model of its own.
#include "kit/Controls.h"
#include "winview/Dialogs.h"
#include "winview/ModelDialog.h"
#include "winview/Text.h"
#include "winview/WinUi.h"
#include "winview/Window.h"

namespace winview {

namespace {

// The window class of the picture child, registered by ShowAboutBox before the dialog makes the
// child.
constexpr wchar_t kPictureClass[] = L"RombexChipPicture";
// The picture's side in 96-DPI units; every drawing coordinate in PaintChip assumes this size.
constexpr int kPictureSize = 96;

// Makes and deletes a brush on each call, so no brush outlives the fill.
void Fill(HDC dc, COLORREF colour, int left, int top, int width, int height) {
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT at{left, top, left + width, top + height};
    FillRect(dc, &at, brush);
    DeleteObject(brush);
}

// A programmer's ZIF socket holding a chip, drawn in the 96-DPI layout and
// scaled to the window's DPI.
void PaintChip(HDC dc, UINT dpi) {
    // World transforms take effect only in the advanced graphics mode. At 144 DPI the scale is
    // 1.5, and the 96-unit square covers 144 pixels.
    SetGraphicsMode(dc, GM_ADVANCED);
    const float scale = static_cast<float>(dpi) / 96.0f;
    const XFORM transform{scale, 0, 0, scale, 0, 0};
    SetWorldTransform(dc, &transform);
    // The button face colour makes the picture's background match the dialog's.
    Fill(dc, GetSysColor(COLOR_BTNFACE), 0, 0, kPictureSize, kPictureSize);

    HPEN frame = CreatePen(PS_SOLID, 2, RGB(0x20, 0x40, 0x80));
    HBRUSH socket = CreateSolidBrush(RGB(0x3a, 0x6e, 0xc8));
    HGDIOBJ oldPen = SelectObject(dc, frame);
    HGDIOBJ oldBrush = SelectObject(dc, socket);
    // The socket is a rounded square inset 4 units from each edge.
    RoundRect(dc, 4, 4, 92, 92, 20, 20);

    // Pins on all four sides of the chip.
    constexpr int kChip = 24, kChipSize = 48;
    for (int i = 0; i < 6; ++i) {
        // The integer steps i*76/10 place the pins at 29, 36, 44, 51, 59 and 67; the last, 4 wide,
        // ends at 71, inside the chip's 24..72.
        const int at = kChip + 5 + i * 76 / 10;
        // Top and bottom pins are 7 units long, ending at the chip's top edge and starting at its
        // bottom edge; the next two lines do the left and right sides.
        Fill(dc, RGB(0xd8, 0xd8, 0xd8), at, kChip - 7, 4, 7);
        Fill(dc, RGB(0xd8, 0xd8, 0xd8), at, kChip + kChipSize, 4, 7);
        Fill(dc, RGB(0xd8, 0xd8, 0xd8), kChip - 7, at, 7, 4);
        Fill(dc, RGB(0xd8, 0xd8, 0xd8), kChip + kChipSize, at, 7, 4);
    }
    // With no pen, the body and dot are drawn as fills without an outline.
    SelectObject(dc, GetStockObject(NULL_PEN));
    HBRUSH body = CreateSolidBrush(RGB(0x1c, 0x1c, 0x1c));
    SelectObject(dc, body);
    RoundRect(dc, kChip, kChip, kChip + kChipSize + 1, kChip + kChipSize + 1, 6, 6);
    HBRUSH dot = CreateSolidBrush(RGB(0x60, 0x60, 0x60));
    SelectObject(dc, dot);
    // A small grey dot near the chip's top-left corner.
    Ellipse(dc, kChip + 5, kChip + 5, kChip + 12, kChip + 12);

    LOGFONTW f{};
    // 12 units of character height in the 96-DPI layout, scaled by the world transform like the
    // shapes.
    f.lfHeight = -12;
    f.lfWeight = FW_BOLD;
    f.lfQuality = ANTIALIASED_QUALITY;
    lstrcpynW(f.lfFaceName, HouseFace().c_str(), LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&f);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xf0, 0xc0, 0x30));
    RECT chip{kChip, kChip, kChip + kChipSize, kChip + kChipSize};
    DrawTextW(dc, L"HC32", -1, &chip, DT_CENTER | DT_VCENTER | DT_SINGLELINE);

    // The original objects are selected back before the made ones are deleted, so none of the
    // deleted objects is still selected into the DC.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    for (HGDIOBJ made : {static_cast<HGDIOBJ>(font), static_cast<HGDIOBJ>(frame), static_cast<HGDIOBJ>(socket),
                         static_cast<HGDIOBJ>(body), static_cast<HGDIOBJ>(dot)})
        DeleteObject(made);
    // Resets the transform, so later drawing on this DC is not scaled again.
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
}

LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        // Draws at the picture window's own DPI, so the scale follows the monitor it is on.
        PaintChip(dc, WindowDpi(window));
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A font of the house face at a size in points and a weight.
HFONT FaceFont(UINT dpi, double points, bool bold) {
    LOGFONTW f{};
    // Tenths of a point times DPI over 720 gives pixels: 11.25 points becomes 112, and 112*96/720
    // rounds to 15, so the height is -15 at 96 DPI.
    f.lfHeight = -MulDiv(static_cast<int>(points * 10), static_cast<int>(dpi), 720);
    f.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    f.lfCharSet = DEFAULT_CHARSET;
    f.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynW(f.lfFaceName, HouseFace().c_str(), LF_FACESIZE);
    return CreateFontIndirectW(&f);
}

}  // namespace

void ShowAboutBox(HWND owner) {
    RegisterWindowClass(kPictureClass, PictureProc);
    kit::ModalResult result = kit::ModalResult::None;
    kit::Button ok{"OK"};
    ok.setCaption("OK");
    // The connection, kept for the whole call, sets result when OK is clicked; the dialog's result
    // function reads it to end the run.
    kit::Connection closes = ok.clicked.connect([&result] { result = kit::ModalResult::Ok; });
    // The invoker runs each handler at once, on the calling thread.
    ModelDialog d(
        owner, "About", [](const std::function<void()>& handler) { handler(); }, [&result] { return result; }, nullptr);
    d.centreOnScreen();
    constexpr int kWidth = 480;
    d.make(kPictureClass, 0, 20, 20, kPictureSize, kPictureSize);
    // The two text lines sit 16 units right of the picture and fill the width that remains, less
    // the margins.
    HWND product = d.make(L"STATIC", SS_NOPREFIX, 20 + kPictureSize + 16, 44, kWidth - 20 - kPictureSize - 36, 22);
    HWND version = d.make(L"STATIC", SS_NOPREFIX, 20 + kPictureSize + 16, 70, kWidth - 20 - kPictureSize - 36, 20);
    SetText(product, kProductLine);
    SetText(version, kVersionLine);
    HWND button =
        d.make(L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, kWidth - 20 - 90, 20 + kPictureSize + 14, 90, 26, IDOK);
    d.binder().bind(button, ok);
    // The product line a size larger and bold (after the binder's fonts).
    HFONT big = FaceFont(d.dpi(), 9 * 1.25, true);
    SendMessageW(product, WM_SETFONT, reinterpret_cast<WPARAM>(big), FALSE);
    // The client height is 20 + 96 + 14 + 26 + 12 = 168: the margins, the picture, a gap, the
    // button and the bottom margin.
    d.run(kWidth, 20 + kPictureSize + 14 + 26 + 12, button);
    // Deleted only after run returns, because the product line used the font until the dialog
    // closed.
    DeleteObject(big);
}

}  // namespace winview
