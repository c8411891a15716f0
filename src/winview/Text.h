#pragma once
// Texts are UTF-8 in the core and UTF-16 at the Win32 boundary.
#include <string>
#include <string_view>

#include "winview/Win32.h"

namespace winview {

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::wstring Wide(std::string_view utf8);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);

// A window's text (GetWindowTextW), as UTF-8.
std::string WindowText(HWND window);
// Sets a window's text when it differs (no flicker, no needless notification).
void SetText(HWND window, std::string_view utf8);

}  // namespace winview
