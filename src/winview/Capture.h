#pragma once
// A top-level window as it now looks, for screenshots and tests.
#include <cstdint>
#include <vector>

#include "winview/Win32.h"

namespace winview {

// The window, frame included, redrawn now, as a top-down 32-bit BGRA
// picture; width and height set (empty when it has no size).
std::vector<uint8_t> CaptureWindow(HWND window, int& width, int& height);

}  // namespace winview
