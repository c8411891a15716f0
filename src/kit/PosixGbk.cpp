#include "kit/Gbk.h"

#include <cerrno>
#include <iconv.h>

namespace kit {

namespace {

// Converts with iconv; on an unconvertible or invalid input sequence emits
// the replacement and skips one input unit (a whole UTF-8 character, or one
// GBK byte).
std::string convert(const char* to, const char* from, const std::string& input, const std::string& replacement,
                    bool inputIsUtf8) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return input;
    std::string out;
    out.reserve(input.size() * 2);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: replace and skip.
        out += replacement;
        size_t skip = 1;
        if (inputIsUtf8) {
            const auto lead = static_cast<unsigned char>(*in);
            if (lead >= 0xF0)
                skip = 4;
            else if (lead >= 0xE0)
                skip = 3;
            else if (lead >= 0xC0)
                skip = 2;
            if (skip > inLeft) skip = inLeft;
        }
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string Utf8ToGbk(const std::string& utf8) { return convert("GBK", "UTF-8", utf8, "?", true); }

std::string GbkToUtf8(const std::string& gbk) { return convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD", false); }

}  // namespace kit
