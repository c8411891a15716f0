#pragma once
// Text fields of project files: GBK bytes in a fixed-width field, zero-filled,
// either plain (inside the configuration block) or masked byte by byte (in
// the file header). The program keeps the texts in UTF-8.
#include <cstdint>
#include <span>
#include <string>

namespace image {

constexpr uint8_t kProjectTextMask = 0x5B;

// The GBK bytes of a text cut to at most `width` bytes without splitting a
// double-byte character.
std::string GbkFieldBytes(const std::string& utf8, size_t width);

// The text of a zero-terminated GBK field. A lead byte left without its
// second byte by a cut is dropped rather than shown as a broken character.
std::string FieldText(std::span<const uint8_t> field);

// A masked field: each text byte XOR the mask, the rest 0. A masked byte
// would be 0 where the text holds the mask byte itself, and readers end the
// text there; so the text is ended before the character that holds it, and
// every reader sees the same whole characters.
void PutMaskedText(std::span<uint8_t> field, const std::string& utf8);

// Reading a masked field: the stored text ends at the first 0 byte.
std::string MaskedFieldText(std::span<const uint8_t> field);

}  // namespace image
