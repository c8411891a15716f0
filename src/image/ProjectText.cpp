#include "image/ProjectText.h"

#include <algorithm>
#include <vector>

#include "kit/Gbk.h"

namespace image {

namespace {

bool IsGbkLead(uint8_t byte) { return byte >= 0x81 && byte <= 0xFE; }

// Length of the longest prefix of whole characters within `limit` bytes.
size_t WholeCharacters(const std::string& gbk, size_t limit) {
    size_t at = 0;
    while (at < gbk.size()) {
        const size_t length = IsGbkLead(static_cast<uint8_t>(gbk[at])) ? 2 : 1;
        if (at + length > limit) break;
        at += length;
    }
    return std::min(at, gbk.size());
}

}  // namespace

std::string GbkFieldBytes(const std::string& utf8, size_t width) {
    std::string gbk = kit::Utf8ToGbk(utf8);
    gbk.resize(WholeCharacters(gbk, width));
    return gbk;
}

std::string FieldText(std::span<const uint8_t> field) {
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    std::string gbk(field.begin(), end);
    // A dangling lead byte: count the characters from the start to know
    // whether the last byte is a lead or the second half of a pair.
    if (WholeCharacters(gbk, gbk.size()) < gbk.size()) gbk.pop_back();
    return kit::GbkToUtf8(gbk);
}

void PutMaskedText(std::span<uint8_t> field, const std::string& utf8) {
    std::fill(field.begin(), field.end(), 0);
    const std::string gbk = GbkFieldBytes(utf8, field.size());
    size_t at = 0;
    while (at < gbk.size()) {
        const size_t length = IsGbkLead(static_cast<uint8_t>(gbk[at])) ? 2 : 1;
        bool holdsMask = false;
        for (size_t i = at; i < at + length && i < gbk.size(); ++i)
            holdsMask = holdsMask || static_cast<uint8_t>(gbk[i]) == kProjectTextMask;
        if (holdsMask) break;
        for (size_t i = at; i < at + length && i < gbk.size(); ++i)
            field[i] = static_cast<uint8_t>(gbk[i]) ^ kProjectTextMask;
        at += length;
    }
}

std::string MaskedFieldText(std::span<const uint8_t> field) {
    std::vector<uint8_t> plain(field.size() + 1, 0);
    for (size_t i = 0; i < field.size() && field[i] != 0; ++i) plain[i] = field[i] ^ kProjectTextMask;
    return FieldText(plain);
}

}  // namespace image
