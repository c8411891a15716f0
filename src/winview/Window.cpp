/*
 * Helpers that every window uses to build its controls: registering window classes once, finding a
 * window's DPI and scaling 96-DPI layout lengths to it, and caching fonts per DPI. CreateControl
 * gives each child the house font at its parent's DPI, so fonts live in static maps keyed by DPI
 * and are never deleted. InitControls must run before a panel is made, and CreatePanel calls it
 * itself. A spin edit pairs an edit with an up-down control that is not attached to it; the
 * up-down's position is held at 0 inside a range of -1..1.
 */
#include "winview/Window.h"
// After the Windows headers.
#include <uxtheme.h>

#include <map>
#include <utility>

namespace winview {

namespace {

// Every message gets default handling; the class exists so that panels get the button-face
// background and arrow cursor from RegisterWindowClass.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

constexpr wchar_t kPanelClass[] = L"RombexPanel";

// Marks the flag behind found and returns 0, which stops the enumeration after the first matching
// face.
int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FaceInstalled(const wchar_t* face) {
    HDC dc = GetDC(nullptr);
    LOGFONTW font{};
    font.lfCharSet = DEFAULT_CHARSET;
    // lstrcpynW cuts a longer name to LF_FACESIZE characters, counting the terminator.
    lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    EnumFontFamiliesExW(dc, &font, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

}  // namespace

void InitControls() {
    // The static initializer runs the lambda once per process, even with concurrent callers; done
    // only forces that single run.
    static const bool done = [] {
        INITCOMMONCONTROLSEX controls{};
        controls.dwSize = sizeof(controls);
        controls.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS |
                         ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_LISTVIEW_CLASSES;
        InitCommonControlsEx(&controls);
        RegisterWindowClass(kPanelClass, PanelProc);
        return true;
    }();
    (void)done;
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // A class that already exists is left as it is, so a later call with another procedure does
    // not replace the first one.
    if (GetClassInfoExW(Instance(), name, &wc)) return;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = procedure;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = name;
    // Without an icon resource 1, LoadIconW gives null and the class falls back to the system's
    // default icon.
    wc.hIcon = LoadIconW(Instance(), MAKEINTRESOURCEW(1));
    wc.hIconSm = wc.hIcon;
    RegisterClassExW(&wc);
}

UINT WindowDpi(HWND window) {
    // A null window, or one GetDpiForWindow cannot answer for (it returns 0), falls back to the
    // screen's LOGPIXELSY, and then to 96.
    const UINT dpi = window ? GetDpiForWindow(window) : 0;
    if (dpi != 0) return dpi;
    HDC dc = GetDC(nullptr);
    const int screen = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return screen > 0 ? static_cast<UINT>(screen) : 96;
}

// MulDiv rounds to the nearest pixel: 16 at 144 DPI gives 24, and 10 at 120 DPI gives 12.5, which
// rounds to 13.
int Scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

RECT ScaledRect(int left, int top, int width, int height, UINT dpi) {
    const int l = Scaled(left, dpi), t = Scaled(top, dpi);
    // Width and height are scaled on their own and added to the scaled corner: (10, 10, 100, 20)
    // at 144 DPI gives {15, 15, 165, 45}.
    return RECT{l, t, l + Scaled(width, dpi), t + Scaled(height, dpi)};
}

const std::wstring& HouseFace() {
    static const std::wstring face = [] {
        // The first candidate that is installed wins; the stock GUI font's face is the last
        // fallback.
        for (const wchar_t* candidate : {L"Microsoft YaHei UI", L"Microsoft YaHei", L"SimSun"})
            if (FaceInstalled(candidate)) return std::wstring(candidate);
        LOGFONTW gui{};
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(gui), &gui);
        return std::wstring(gui.lfFaceName);
    }();
    return face;
}

HFONT HouseFont(UINT dpi, bool bold) {
    static std::map<std::pair<UINT, bool>, HFONT> fonts;
    // operator[] inserts a null handle on the first lookup of a key, and the null check below then
    // creates the font.
    HFONT& font = fonts[{dpi, bold}];
    if (!font) {
        LOGFONTW f{};
        // A negative height asks for that character height in logical units: 9 pt at 96 DPI is
        // -12, and at 144 DPI it is -18.
        f.lfHeight = -MulDiv(9, static_cast<int>(dpi), 72);
        f.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        f.lfCharSet = DEFAULT_CHARSET;
        f.lfQuality = CLEARTYPE_QUALITY;
        lstrcpynW(f.lfFaceName, HouseFace().c_str(), LF_FACESIZE);
        font = CreateFontIndirectW(&f);
    }
    return font;
}

HFONT FixedFont(UINT dpi) {
    static std::map<UINT, HFONT> fonts;
    HFONT& font = fonts[dpi];
    if (!font) {
        LOGFONTW f{};
        f.lfHeight = -MulDiv(9, static_cast<int>(dpi), 72);
        f.lfCharSet = DEFAULT_CHARSET;
        f.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        lstrcpynW(f.lfFaceName, L"Consolas", LF_FACESIZE);
        font = CreateFontIndirectW(&f);
    }
    return font;
}

HWND CreateControl(HWND parent, const wchar_t* windowClass, DWORD style, const RECT& at, const wchar_t* text,
                   DWORD exStyle) {
    HWND control = CreateWindowExW(exStyle, windowClass, text, style | WS_CHILD, at.left, at.top, at.right - at.left,
                                   at.bottom - at.top, parent, nullptr, Instance(), nullptr);
    // The font is chosen by the parent's DPI at creation time and is not redrawn (FALSE).
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(HouseFont(WindowDpi(parent))), FALSE);
    return control;
}

HWND CreateGroupBox(HWND parent, const RECT& at, DWORD style) {
    HWND box = CreateControl(parent, L"BUTTON", style | BS_GROUPBOX | WS_CLIPSIBLINGS, at);
    // Empty theme strings turn visual styles off for this box only.
    if (box) SetWindowTheme(box, L"", L"");
    return box;
}

void PutGroupBoxesUnder(const std::vector<HWND>& boxesInOrderMade) {
    // Walking backwards sends the last-made box to the bottom first, so each earlier box ends up
    // beneath the later ones.
    for (auto box = boxesInOrderMade.rbegin(); box != boxesInOrderMade.rend(); ++box)
        SetWindowPos(*box, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

SpinEditControls CreateSpinEdit(HWND parent, const RECT& at) {
    SpinEditControls spin;
    spin.edit =
        CreateControl(parent, L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, at, L"", WS_EX_CLIENTEDGE);
    // The up-down starts with the full rectangle; PlaceSpinEdit then splits the rectangle between
    // the two controls.
    spin.upDown = CreateControl(parent, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS, at);
    // The arrows report steps; their own position stays in the middle.
    SendMessageW(spin.upDown, UDM_SETRANGE32, static_cast<WPARAM>(-1), 1);
    SendMessageW(spin.upDown, UDM_SETPOS32, 0, 0);
    PlaceSpinEdit(spin, at);
    return spin;
}

void PlaceSpinEdit(const SpinEditControls& spin, const RECT& at) {
    // The arrow strip is 16 px at 96 DPI (20 at 120), and the edit takes the rest of the width.
    const int arrows = Scaled(16, WindowDpi(GetParent(spin.edit)));
    const int height = at.bottom - at.top;
    MoveWindow(spin.edit, at.left, at.top, at.right - at.left - arrows, height, TRUE);
    MoveWindow(spin.upDown, at.right - arrows, at.top, arrows, height, TRUE);
}

HWND CreatePanel(HWND parent, const RECT& at) {
    // Registers the panel class before CreateWindowExW needs it.
    InitControls();
    return CreateControl(parent, kPanelClass, WS_VISIBLE | WS_CLIPSIBLINGS, at, L"", WS_EX_CONTROLPARENT);
}

}  // namespace winview
