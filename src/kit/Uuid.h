#pragma once
// Random identifiers: a version 4 UUID from the system's random source.
#include <cstddef>
#include <optional>
#include <string>

namespace kit {

// Fills the buffer from the system's cryptographic random source
// (/dev/urandom; rand_s on Windows); false when it cannot.
bool SystemRandomBytes(void* buffer, size_t size);

// A random (version 4, RFC 9562) UUID in its 36-character lower-case form;
// nothing when the system gives no random bytes.
std::optional<std::string> NewUuid();

}  // namespace kit
