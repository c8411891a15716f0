/*
 * Computes SHA-1 in plain code and derives a version 5 UUID from it. Sha1 runs the whole 64-byte
 * blocks through Block, then pads the tail into one or two more blocks. NameUuid hashes the
 * namespace bytes followed by the name and formats the first 16 digest bytes.
 */
#include "kit/NameUuid.h"

#include <cstdio>

namespace kit {

namespace {

// bits must stay between 1 and 31, since the opposite shift is by 32 - bits; the callers pass only
// 1, 5 and 30.
uint32_t RotateLeft(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

void Block(std::array<uint32_t, 5>& h, const uint8_t* block) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 | uint32_t{block[4 * i + 2]} << 8 |
               uint32_t{block[4 * i + 3]};
    // The block's 16 big-endian words expand to 80, one per round.
    for (int i = 16; i < 80; ++i) w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t next = RotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = next;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

}  // namespace

std::array<uint8_t, 20> Sha1(std::string_view bytes) {
    std::array<uint32_t, 5> h{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t whole = bytes.size() / 64 * 64;
    for (size_t at = 0; at < whole; at += 64) Block(h, data + at);
    // The tail, the 0x80 byte, zeros and the length in bits: one or two
    // blocks.
    uint8_t tail[128] = {};
    const size_t rest = bytes.size() - whole;
    for (size_t i = 0; i < rest; ++i) tail[i] = data[whole + i];
    tail[rest] = 0x80;
    // A 55-byte tail plus the 0x80 byte and 8 length bytes fills exactly 64, so one block; a
    // 56-byte tail needs 65, so two.
    const size_t blocks = rest + 9 > 64 ? 2 : 1;
    const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
    for (int i = 0; i < 8; ++i) tail[blocks * 64 - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    for (size_t b = 0; b < blocks; ++b) Block(h, tail + 64 * b);
    std::array<uint8_t, 20> digest{};
    // Each state word is emitted high byte first, so bytes 0 to 3 come from h[0].
    for (size_t i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

std::string NameUuid(const UuidBytes& space, std::string_view name) {
    std::string input(reinterpret_cast<const char*>(space.data()), space.size());
    input += name;
    const std::array<uint8_t, 20> digest = Sha1(input);
    uint8_t u[16];
    // The 20-byte digest is cut to 16, and the version and variant bits then overwrite parts of
    // bytes 6 and 8.
    for (size_t i = 0; i < 16; ++i) u[i] = digest[i];
    u[6] = static_cast<uint8_t>((u[6] & 0x0F) | 0x50);  // version 5
    u[8] = static_cast<uint8_t>((u[8] & 0x3F) | 0x80);  // the RFC's variant
    // Holds 36 characters and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", u[0], u[1],
                  u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14], u[15]);
    return text;
}

}  // namespace kit
