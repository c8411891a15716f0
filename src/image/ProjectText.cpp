/*
 * Masks and unmasks the fixed-width header texts. Text is converted to GBK limited to the field
 * width, and each whole character is XORed with the mask byte. A reader stops at the first 0 byte.
 */
#include "image/ProjectText.h"

#include <algorithm>
#include <vector>

#include "records/FieldText.h"

namespace image {

void PutMaskedText(std::span<uint8_t> field, const std::string& utf8) {
    std::fill(field.begin(), field.end(), 0);
    const std::string gbk = records::GbkFieldBytes(utf8, field.size());
    size_t at = 0;
    while (at < gbk.size()) {
        // A GBK lead byte starts a two-byte character. The inner bounds stop a lead byte at the
        // end of the converted text from reading past it.
        const size_t length = records::IsGbkLead(static_cast<uint8_t>(gbk[at])) ? 2 : 1;
        bool holdsMask = false;
        for (size_t i = at; i < at + length && i < gbk.size(); ++i)
            holdsMask = holdsMask || static_cast<uint8_t>(gbk[i]) == kProjectTextMask;
        // Stopping before the character keeps the text whole, since masking the mask byte would
        // give 0 and cut the read short mid-character.
        if (holdsMask) break;
        for (size_t i = at; i < at + length && i < gbk.size(); ++i)
            field[i] = static_cast<uint8_t>(gbk[i]) ^ kProjectTextMask;
        at += length;
    }
}

std::string MaskedFieldText(std::span<const uint8_t> field) {
    // One byte longer than the field, so plain is always zero-terminated even when no 0 occurs in
    // the field.
    std::vector<uint8_t> plain(field.size() + 1, 0);
    for (size_t i = 0; i < field.size() && field[i] != 0; ++i) plain[i] = field[i] ^ kProjectTextMask;
    return records::FieldText(plain);
}

}  // namespace image
