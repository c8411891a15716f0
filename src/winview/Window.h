#pragma once
// Window classes, control creation, the house font and the DPI scale: what
// every window of the view makes its controls with.
#include <string>
#include <vector>

#include "winview/Win32.h"

namespace winview {

// Once per process: the common controls (list view, tab, progress bar,
// status bar, up-down, tooltips).
void InitControls();

// The module's instance, for window classes and resources.
HINSTANCE Instance();

// Registers a window class once (later calls with the same name do
// nothing); the icon is the executable's first icon resource when it has one.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure);

// The DPI a window is shown at (96 = 100 %).
UINT WindowDpi(HWND window);
// A length of the 96-DPI layout at this DPI.
int Scaled(int pixels, UINT dpi);
// A rectangle of the 96-DPI layout at this DPI: left, top, width, height.
RECT ScaledRect(int left, int top, int width, int height, UINT dpi);

// The house font at a DPI: 9 pt "Microsoft YaHei UI" (shows Chinese), else
// "Microsoft YaHei", else "SimSun", else the default GUI font's face. Made
// once per DPI and weight; lives as long as the process.
HFONT HouseFont(UINT dpi, bool bold = false);
// The face HouseFont uses.
const std::wstring& HouseFace();
// A fixed-pitch font for the hex grid, at a DPI.
HFONT FixedFont(UINT dpi);

// A child control of a standard class, with the house font of its parent's
// DPI. at: in the parent's client pixels.
HWND CreateControl(HWND parent, const wchar_t* windowClass, DWORD style, const RECT& at, const wchar_t* text = L"",
                   DWORD exStyle = 0);

// A group box (BS_GROUPBOX) that frames its sibling controls: unthemed (the
// themed one fills its whole rectangle with the parent's background and so
// paints over what it frames) and clipping its siblings. Once a window's
// controls are made, PutGroupBoxesUnder puts the boxes under them, an outer
// box (made first) under the inner ones.
HWND CreateGroupBox(HWND parent, const RECT& at, DWORD style = WS_VISIBLE);
void PutGroupBoxesUnder(const std::vector<HWND>& boxesInOrderMade);

// A numeric edit with up/down arrows: a plain edit and an up-down control
// beside it (not its buddy, so the text is never rewritten by the arrows).
struct SpinEditControls {
    HWND edit = nullptr;
    HWND upDown = nullptr;
};
SpinEditControls CreateSpinEdit(HWND parent, const RECT& at);
// Moves a spin edit's two parts into a rectangle.
void PlaceSpinEdit(const SpinEditControls& spin, const RECT& at);

// A plain container window (pages of a tab control, panels): paints the
// dialog background and hands its children's notifications to whoever
// subclasses it (the binder does).
HWND CreatePanel(HWND parent, const RECT& at);

}  // namespace winview
