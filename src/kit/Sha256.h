#pragma once
// SHA-256 (FIPS 180-4): the digests that job files and serial lists are
// tied to.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

std::array<uint8_t, 32> Sha256(std::string_view bytes);
// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace kit
