#pragma once
// The engineer password of a locked station, kept only as a salted
// Argon2id hash (libgcrypt's key derivation) in the PHC string form:
//
//   $argon2id$v=19$m=MEMORY_KIB,t=PASSES,p=LANES$SALT$HASH
//
// SALT (16 random bytes) and HASH (32 bytes) in standard base64 without
// padding. The cost a hash was made with travels in it, so a hash made
// with a lower cost (tests) verifies the same way.
#include <string>
#include <string_view>

namespace crypto {

struct Argon2Cost {
    unsigned long memoryKiB = 0;
    unsigned long passes = 0;
    unsigned long lanes = 0;
};

// About 0.2 s on the stations' machines (19 MiB, 2 passes, 1 lane: the
// smallest cost OWASP recommends for Argon2id).
inline constexpr Argon2Cost kPasswordCost{19456, 2, 1};
// For tests: a few milliseconds.
inline constexpr Argon2Cost kTestCost{64, 1, 1};

// A fresh hash of the password with a new random salt. Throws
// std::invalid_argument for an empty password, std::runtime_error when the
// library fails.
std::string HashPassword(std::string_view password, const Argon2Cost& cost = kPasswordCost);

// Why a stored hash cannot be used (it is not of the form above, or its
// cost lies outside what a station would ever set); empty when it can.
std::string HashFormatError(std::string_view encoded);

// Whether the password gives the stored hash; the comparison takes the
// same time wherever the two differ. False for a hash that cannot be used
// and for an empty password.
bool VerifyPassword(std::string_view password, std::string_view encoded);

}  // namespace crypto
