/*
 * Hashes and checks the engineer password with Argon2id through libgcrypt, in the PHC string form.
 * HashPassword draws a random salt, derives the hash with Derive and encodes both with Base64.
 * VerifyPassword and HashFormatError both go through Parse, which splits the string on '$' and
 * ',', bounds each cost parameter and decodes the salt and hash with FromBase64. Verification
 * derives a hash again with the cost, salt and length the stored string carries, then compares
 * every byte. Each path initialises the library once per process before its first libgcrypt call.
 */
#include "crypto/PasswordHash.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace crypto {

namespace {

// These sizes apply only to new hashes; a stored string is accepted with a salt and hash of any
// length between kMinStoredBytes and kMaxStoredBytes.
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// What a stored hash may ask for: a station file is outside input, and a
// cost beyond these would stall the program at every unlock.
constexpr unsigned long kMaxMemoryKiB = 1024 * 1024;
constexpr unsigned long kMaxPasses = 64;
constexpr unsigned long kMaxLanes = 16;
// Bounds on the decoded salt and hash of a stored string. A stored hash in this range is checked
// at its own length.
constexpr size_t kMinStoredBytes = 8, kMaxStoredBytes = 64;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// std::call_once runs the setup once even if several threads call first. If gcry_check_version
// fails, the exception leaves call_once with the flag unset, so a later call tries again. Secure
// memory is turned off, and initialisation is marked finished, which libgcrypt expects before it
// is used.
void InitialiseLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (gcry_check_version(GCRYPT_VERSION) == nullptr) throw std::runtime_error("libgcrypt is too old");
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

// Each 3 bytes become 4 characters, and a tail of n bytes becomes n+1 characters, with no padding.
// A 16-byte salt gives 5 groups (20 characters) plus 2, so 22 characters; a 32-byte hash gives 40
// plus 3, so 43 characters.
std::string Base64(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (n > 1) group |= uint32_t(bytes[i + 1]) << 8;
        if (n > 2) group |= bytes[i + 2];
        // k runs from 0 to n, taking the top n+1 six-bit pieces of the 24-bit group with shifts of
        // 18, 12, 6 and 0.
        for (size_t k = 0; k <= n; ++k) text += kAlphabet[(group >> (18 - 6 * k)) & 0x3F];
    }
    return text;
}

std::optional<std::vector<uint8_t>> FromBase64(std::string_view text) {
    // A length of 1 mod 4 cannot come from an encoder: the single leftover character carries only
    // 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        // The search covers only the 64 alphabet characters and not the terminating NUL, so '='
        // padding or any other character rejects the text.
        const char* at = std::char_traits<char>::find(kAlphabet, 64, c);
        if (at == nullptr) return std::nullopt;
        bits = (bits << 6) | uint32_t(at - kAlphabet);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(uint8_t(bits >> count));
            bits &= (1u << count) - 1;
        }
    }
    if (bits != 0) return std::nullopt;  // stray bits: not what an encoder writes
    return bytes;
}

struct Parsed {
    Argon2Cost cost;
    std::vector<uint8_t> salt, hash;
};

// A decimal number from 1 to max after "name=".
std::optional<unsigned long> Parameter(std::string_view field, std::string_view name, unsigned long max) {
    // The field needs the name prefix and then one to ten digits, and the value must lie in
    // 1..max. Leading zeros are allowed: "t=02" gives 2.
    if (field.substr(0, name.size()) != name || field.size() == name.size() || field.size() > name.size() + 10)
        return std::nullopt;
    unsigned long value = 0;
    for (char c : field.substr(name.size())) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    if (value < 1 || value > max) return std::nullopt;
    return value;
}

// Empty parts are kept: "$a$" splits into "", "a", "". This is how Parse sees the empty field
// before the leading '$'.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t from = 0;;) {
        const size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

std::optional<Parsed> Parse(std::string_view encoded, std::string& error) {
    const auto fields = Split(encoded, '$');
    // The six fields are the empty part before the leading '$', the algorithm, the version, the
    // costs, the salt and the hash.
    if (fields.size() != 6 || !fields[0].empty() || fields[1] != "argon2id") {
        error = "not of the form $argon2id$v=19$m=...,t=...,p=...$SALT$HASH";
        return std::nullopt;
    }
    if (fields[2] != "v=19") {
        error = "an Argon2 version other than 19";
        return std::nullopt;
    }
    const auto costs = Split(fields[3], ',');
    std::optional<unsigned long> m, t, p;
    if (costs.size() == 3) {
        m = Parameter(costs[0], "m=", kMaxMemoryKiB);
        t = Parameter(costs[1], "t=", kMaxPasses);
        p = Parameter(costs[2], "p=", kMaxLanes);
    }
    // Argon2 needs at least 8 KiB of memory per lane, so p=2 requires m>=16. Costs in another
    // order fail too, because Parameter expects each name in its place.
    if (!m || !t || !p || *m < 8 * *p) {
        error = "a cost outside m=8*p.." + std::to_string(kMaxMemoryKiB) + ",t=1.." + std::to_string(kMaxPasses) +
                ",p=1.." + std::to_string(kMaxLanes);
        return std::nullopt;
    }
    auto salt = FromBase64(fields[4]);
    auto hash = FromBase64(fields[5]);
    // A failed decode is an empty optional, so sized rejects it along with a wrong length.
    const auto sized = [](const auto& bytes) {
        return bytes && bytes->size() >= kMinStoredBytes && bytes->size() <= kMaxStoredBytes;
    };
    if (!sized(salt) || !sized(hash)) {
        error = "a salt or hash that is not base64 of 8 to 64 bytes";
        return std::nullopt;
    }
    return Parsed{{*m, *t, *p}, std::move(*salt), std::move(*hash)};
}

std::vector<uint8_t> Derive(std::string_view password, const Argon2Cost& cost, const std::vector<uint8_t>& salt,
                            size_t length) {
    InitialiseLibrary();
    // The Argon2 parameters in libgcrypt's order: tag length, passes,
    // memory in KiB, lanes.
    const unsigned long parameters[4] = {static_cast<unsigned long>(length), cost.passes, cost.memoryKiB, cost.lanes};
    gcry_kdf_hd_t handle = nullptr;
    gcry_error_t error = gcry_kdf_open(&handle, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, parameters, 4, password.data(),
                                       password.size(), salt.data(), salt.size(), nullptr, 0, nullptr, 0);
    // The output buffer is sized to the requested tag length; in VerifyPassword that length is the
    // stored hash's own.
    std::vector<uint8_t> out(length);
    if (!error) error = gcry_kdf_compute(handle, nullptr);
    if (!error) error = gcry_kdf_final(handle, out.size(), out.data());
    // The handle is closed whether or not an earlier step failed, and the error is thrown only
    // after the close.
    if (handle != nullptr) gcry_kdf_close(handle);
    if (error) throw std::runtime_error(std::string("password hash: ") + gcry_strerror(error));
    return out;
}

}  // namespace

std::string HashPassword(std::string_view password, const Argon2Cost& cost) {
    if (password.empty()) throw std::invalid_argument("an empty password cannot be hashed");
    InitialiseLibrary();
    std::vector<uint8_t> salt(kSaltBytes);
    // The salt comes from libgcrypt's strong random level, so each call gives a different string
    // for the same password.
    gcry_randomize(salt.data(), salt.size(), GCRY_STRONG_RANDOM);
    const std::vector<uint8_t> hash = Derive(password, cost, salt, kHashBytes);
    return "$argon2id$v=19$m=" + std::to_string(cost.memoryKiB) + ",t=" + std::to_string(cost.passes) +
           ",p=" + std::to_string(cost.lanes) + "$" + Base64(salt) + "$" + Base64(hash);
}

std::string HashFormatError(std::string_view encoded) {
    std::string error;
    // Parse's result is dropped; error stays empty only when the string parses.
    Parse(encoded, error);
    return error;
}

bool VerifyPassword(std::string_view password, std::string_view encoded) {
    std::string error;
    const auto stored = Parse(encoded, error);
    if (!stored || password.empty()) return false;  // no hash is made of an empty password
    // The candidate is derived at the stored hash's length, so both vectors have equal size and
    // the loop's index stays within each.
    const std::vector<uint8_t> candidate = Derive(password, stored->cost, stored->salt, stored->hash.size());
    // Every byte is compared, whatever the first difference.
    volatile uint8_t difference = 0;
    for (size_t i = 0; i < candidate.size(); ++i) difference = difference | (candidate[i] ^ stored->hash[i]);
    return difference == 0;
}

}  // namespace crypto
