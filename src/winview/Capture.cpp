/*
 * Captures a window, frame included, by forcing a full redraw, copying its window DC into a
 * top-down 32-bit DIB section, and returning those bytes with every pixel made opaque; width and
 * height are set from the window rectangle even when the copy yields nothing.
 */
#include "winview/Capture.h"

#include <cstring>

namespace winview {

std::vector<uint8_t> CaptureWindow(HWND window, int& width, int& height) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    RECT frame{};
    GetWindowRect(window, &frame);
    width = frame.right - frame.left;
    height = frame.bottom - frame.top;
    std::vector<uint8_t> pixels;
    // A minimised or zero-size window gives no bitmap, only the empty vector.
    if (width <= 0 || height <= 0) return pixels;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetWindowDC(window);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // What the screen shows of the window (brought on top); where that
    // cannot be read, the window draws itself into the picture.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY)) PrintWindow(window, memory, PW_RENDERFULLCONTENT);
    // Pending GDI drawing must reach the DIB's memory before its bits are read.
    GdiFlush();
    // bits stays null when CreateDIBSection failed; the result is then empty although width and
    // height were set.
    if (bits) {
        pixels.resize(static_cast<size_t>(width) * height * 4);
        std::memcpy(pixels.data(), bits, pixels.size());
        // The alpha byte is the fourth of each pixel (indexes 3, 7, 11, …); GDI leaves it unset,
        // so each is forced to 255.
        for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;  // opaque
    }
    // The original bitmap goes back into the memory DC first, since a bitmap still selected into a
    // DC cannot be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return pixels;
}

}  // namespace winview
