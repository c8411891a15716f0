// GBK is Windows code page 936. Converted one character at a time so that a
// character the other side cannot hold becomes the replacement and the rest
// goes on, as the iconv form does on POSIX systems.
#include <windows.h>

#include <algorithm>

#include "kit/Gbk.h"

namespace kit {

namespace {

constexpr UINT kGbk = 936;

// UTF-16 of one character in `code_page`; empty when it is not valid there.
std::wstring Widen(UINT codePage, const char* bytes, int count) {
    wchar_t wide[4];
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, count, wide, 4);
    return n > 0 ? std::wstring(wide, static_cast<size_t>(n)) : std::wstring();
}

size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::string Utf8ToGbk(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += utf8[i++];
            continue;
        }
        const size_t length = std::min(Utf8Length(lead), utf8.size() - i);
        const std::wstring wide = Widen(CP_UTF8, utf8.data() + i, static_cast<int>(length));
        i += length;
        char gbk[8];
        BOOL lossy = FALSE;
        const int n = wide.empty()
                          ? 0
                          : WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                                gbk, sizeof gbk, nullptr, &lossy);
        if (n > 0 && !lossy)
            out.append(gbk, static_cast<size_t>(n));
        else
            out += '?';
    }
    return out;
}

std::string GbkToUtf8(const std::string& gbk) {
    std::string out;
    out.reserve(gbk.size() * 3 / 2);
    for (size_t i = 0; i < gbk.size();) {
        const auto lead = static_cast<unsigned char>(gbk[i]);
        if (lead < 0x80) {
            out += gbk[i++];
            continue;
        }
        // A two-byte character: lead 0x81..0xFE, trail 0x40..0xFE but 0x7F.
        std::wstring wide;
        if (lead >= 0x81 && lead <= 0xFE && i + 1 < gbk.size()) {
            const auto trail = static_cast<unsigned char>(gbk[i + 1]);
            if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) wide = Widen(kGbk, gbk.data() + i, 2);
        }
        if (wide.empty()) {  // not a character: the replacement, and on with the next byte
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        char utf8[16];
        const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8, sizeof utf8,
                                          nullptr, nullptr);
        if (n > 0)
            out.append(utf8, static_cast<size_t>(n));
        else
            out += "\xEF\xBF\xBD";
        i += 2;
    }
    return out;
}

}  // namespace kit
