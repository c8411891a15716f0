#pragma once
// Texts in fixed-width record fields: GBK bytes, zero-filled. The program
// keeps its texts in UTF-8.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace records {

bool IsGbkLead(uint8_t byte);

// The GBK bytes of a text cut to at most `width` bytes without splitting a
// double-byte character.
std::string GbkFieldBytes(const std::string& utf8, size_t width);

// A field of the configuration block: the GBK bytes cut to the field (byte
// by byte, as the units have always received it), the rest 0; an empty text
// is stored as "?".
void PutFieldText(std::span<uint8_t> field, const std::string& utf8);

// The text of a zero-terminated GBK field. A lead byte left without its
// second byte by a cut is dropped rather than shown as a broken character.
std::string FieldText(std::span<const uint8_t> field);

}  // namespace records
