/*
 * Converts text between the core's UTF-8 and Win32's UTF-16. Each conversion asks the API for the
 * output length, then fills a string of that size.
 */
#include "winview/Text.h"

#include <vector>

namespace winview {

std::wstring Wide(std::string_view utf8) {
    // Returns early because the API treats a length of zero as an error.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    // When the length query fails, n is 0 and the result is empty.
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
    return out;
}

std::string Narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::string WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One more for the NUL that GetWindowTextW writes. Only the count it returns is kept.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    const int got = GetWindowTextW(window, buffer.data(), length + 1);
    return Narrow(std::wstring_view(buffer.data(), static_cast<size_t>(got > 0 ? got : 0)));
}

void SetText(HWND window, std::string_view utf8) {
    // Compared in UTF-8, so an unchanged text causes no SetWindowTextW call at all.
    if (WindowText(window) != utf8) SetWindowTextW(window, Wide(utf8).c_str());
}

}  // namespace winview
