#pragma once
// The masked text fields of a project file's header: GBK bytes in a
// fixed-width field, each masked, zero-filled (the plain fields of the
// configuration block are records/FieldText's). The program keeps the texts
// in UTF-8.
#include <cstdint>
#include <span>
#include <string>

namespace image {

constexpr uint8_t kProjectTextMask = 0x5B;

// A masked field: each text byte XOR the mask, the rest 0. A masked byte
// would be 0 where the text holds the mask byte itself, and readers end the
// text there; so the text is ended before the character that holds it, and
// every reader sees the same whole characters.
void PutMaskedText(std::span<uint8_t> field, const std::string& utf8);

// Reading a masked field: the stored text ends at the first 0 byte.
std::string MaskedFieldText(std::span<const uint8_t> field);

}  // namespace image
