#include "records/FieldText.h"

#include <algorithm>
#include <cstdint>

#include "kit/Gbk.h"

namespace records {

namespace {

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

bool IsGbkLead(uint8_t byte) { return byte >= 0x81 && byte <= 0xFE; }

std::string GbkFieldBytes(const std::string& utf8, size_t width) {
    std::string gbk = kit::Utf8ToGbk(utf8);
    gbk.resize(WholeCharacters(gbk, width));
    return gbk;
}

void PutFieldText(std::span<uint8_t> field, const std::string& utf8) {
    std::string bytes = kit::Utf8ToGbk(utf8);
    if (bytes.empty()) bytes.push_back('?');
    std::fill(field.begin(), field.end(), 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), field.size()), field.begin());
}

std::string FieldText(std::span<const uint8_t> field) {
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    std::string gbk(field.begin(), end);
    // A dangling lead byte: count the characters from the start to know
    // whether the last byte is a lead or the second half of a pair.
    if (WholeCharacters(gbk, gbk.size()) < gbk.size()) gbk.pop_back();
    return kit::GbkToUtf8(gbk);
}

}  // namespace records
