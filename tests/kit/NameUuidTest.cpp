// SHA-1 and name-based UUIDs against published vectors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kit/NameUuid.h"

namespace {

// Writes each byte as two lowercase hex digits to match the published digest text; the buffer
// holds two digits plus the terminator snprintf adds.
std::string Hex(const std::array<uint8_t, 20>& digest) {
    std::string text;
    char byte[3];
    for (uint8_t b : digest) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        text += byte;
    }
    return text;
}

TEST(NameUuid, Sha1OfTheStandardVectors) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the first padded block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // The failure message shows the input's size, since the million-byte input is too long to
    // print.
    for (const auto& c : cases) EXPECT_EQ(Hex(kit::Sha1(c.input)), c.digest) << c.input.size();
}

TEST(NameUuid, VersionFiveOfADnsName) {
    // The DNS namespace of RFC 9562, 6ba7b810-9dad-11d1-80b4-00c04fd430c8.
    const kit::UuidBytes dns{0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                             0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
    // Version 5 hashes the namespace bytes followed by the name, and the result is written in the
    // lowercase 8-4-4-4-12 form.
    EXPECT_EQ(kit::NameUuid(dns, "www.example.com"), "2ed6657d-e927-568b-95e1-2665a8aea6a2");
}

}  // namespace
