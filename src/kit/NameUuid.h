#pragma once
// Name-based identifiers: a version 5 UUID (RFC 9562: SHA-1 of a namespace
// UUID and a name), the same for the same name every time.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

using UuidBytes = std::array<uint8_t, 16>;

// The SHA-1 digest of the bytes (FIPS 180-4).
std::array<uint8_t, 20> Sha1(std::string_view bytes);

// The version 5 UUID of the name in the namespace, in its 36-character
// lower-case form.
std::string NameUuid(const UuidBytes& space, std::string_view name);

}  // namespace kit
