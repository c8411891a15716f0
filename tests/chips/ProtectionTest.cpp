// The HC32F46x protection rules: the security code's text, and what a
// choice writes into ProtectByte, ChipFlags and option bytes 0..47.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "chips/Protection.h"
#include "chips/SecurityCode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Holds the three fields ApplyProtection writes. The option area is pre-filled with 0xA5 so that
// any write past byte 47 shows up.
struct Stored {
    uint8_t protectByte = 0;
    uint8_t chipFlags = 0x01;  // 5 V, which a choice must keep
    std::array<uint8_t, chips::kOptionBufferSize> option = [] {
        std::array<uint8_t, chips::kOptionBufferSize> a{};
        a.fill(0xA5);
        return a;
    }();
    // The tests read protectByte, chipFlags and option back from this Stored after passing
    // fields(), so the call's writes have to land in these members.
    chips::ProtectionFields fields() { return {protectByte, chipFlags, option}; }
};

// Hex digits pair into bytes, and spaces separate them. A lone digit before a space is stored as
// its value ("1 2" starts with 0x01), while a lone digit that ends the text becomes the high
// nibble ("F" gives 0xF0). Any other character stands in a pair as 0: "G1" gives 0x01 and a
// trailing "Z" gives 0x00.
TEST(SecurityCode, ParsedPairByPairWithALonePendingDigit) {
    struct Case {
        std::string text;
        Bytes stored;
    };
    const Case cases[] = {
        {"3C A7 19 E2 64 0B D8 71 2F 95 4E C6",
         {0x3C, 0xA7, 0x19, 0xE2, 0x64, 0x0B, 0xD8, 0x71, 0x2F, 0x95, 0x4E, 0xC6}},
        {"1 2", {0x01, 0x20}},
        {"ABCD", {0xAB, 0xCD}},
        {"a b", {0x0A, 0xB0}},
        {"G1", {0x01}},
        {"", {}},
        {"   ", {}},
        {"  12   34 ", {0x12, 0x34}},
        {"F", {0xF0}},
        {"1 ", {0x01}},
        {"fF 0", {0xFF, 0x00}},
        {"-1 Z", {0x01, 0x00}},
        {"中1", {0x01}},  // one character, however many bytes it takes
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 20> out{};
        // The 0xEE fill makes any byte written beyond the returned count visible, but only the
        // first n bytes are compared.
        out.fill(0xEE);
        const size_t n = chips::ParseSecurityCode(c.text, out);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + n), c.stored) << '"' << c.text << '"';
    }
}

TEST(SecurityCode, StopsWhenTheAreaIsFull) {
    std::array<uint8_t, 3> out{};
    // Parsing stops once the output area is full: of five pairs, three are stored and the count
    // returned is 3.
    EXPECT_EQ(chips::ParseSecurityCode("11 22 33 44 55", out), 3u);
    EXPECT_EQ(Bytes(out.begin(), out.end()), (Bytes{0x11, 0x22, 0x33}));
    const std::array<uint8_t, 3> shown = {0x0B, 0xD8, 0x00};
    // Each byte is formatted as two upper-case hex digits followed by a space, including after the
    // last byte.
    EXPECT_EQ(chips::FormatSecurityCode(shown), "0B D8 00 ");
}

// Level 1 without encryption rewrites all of bytes 0..47, with the security code starting at byte
// 28. Byte 48 keeps its sentinel. ChipFlags goes from 0x01 to 0x11, so the 5 V bit is kept.
TEST(Protection, ChoiceWritesTheWholeAreaByteForByte) {
    Stored s;
    chips::ApplyProtection(s.fields(), {1, false, "3C A7 19 E2 64 0B D8 71 2F 95 4E C6"});
    const Bytes expected = {
        0x93, 0x98, 0x55, 0xDC, 0xFF, 0xFF, 0xFF, 0xFF, 0x75, 0x62, 0x11, 0x16,  // level 1, plain data
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  //
        0xFF, 0xFF, 0xFF, 0xFF, 0x3C, 0xA7, 0x19, 0xE2, 0x64, 0x0B, 0xD8, 0x71,  // code from byte 28
        0x2F, 0x95, 0x4E, 0xC6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    };
    EXPECT_EQ(Bytes(s.option.begin(), s.option.begin() + 48), expected);
    EXPECT_EQ(s.option[48], 0xA5);
    EXPECT_EQ(s.protectByte, 0x01);
    EXPECT_EQ(s.chipFlags, 0x11);
}

TEST(Protection, LevelOutsideTheListCountsAsTheNearest) {
    // A level below the list behaves like no protection: ProtectByte 0, with flags left at 0x01. A
    // level above the list, with encryption, gives ProtectByte 0x82 and flags 0x31.
    for (const auto& [level, protectByte, flags] : {std::tuple{-1, 0x00, 0x01}, {7, 0x82, 0x31}}) {
        Stored s;
        chips::ApplyProtection(s.fields(), {level, level > 0, ""});
        EXPECT_EQ(s.protectByte, protectByte) << level;
        EXPECT_EQ(s.chipFlags, flags) << level;
    }
}

TEST(Protection, StoredChoiceReadsBackWhatWasApplied) {
    Stored s;
    chips::ApplyProtection(s.fields(), {2, true, "de ad be ef 1"});
    const chips::ProtectionChoice stored = chips::StoredProtection(s.fields());
    EXPECT_EQ(stored.level, 2);
    EXPECT_TRUE(stored.encrypt);
    // The lone trailing "1" reads back as 0x10, and the seven code bytes never written read back
    // as FF, making twelve bytes in all.
    EXPECT_EQ(stored.securityCode, "DE AD BE EF 10 FF FF FF FF FF FF FF ");

    const chips::SecuritySettings site{"01 02 03 04 05 06 07 08 09 0A 0B 0C"};
    // A site's default code is offered only at level 1, falling back to the built-in code when the
    // site has none. Levels 0 and 2 offer kNoSecurityCode.
    EXPECT_EQ(chips::OfferedSecurityCode(1, site), site.DefaultSecurityCode);
    EXPECT_EQ(chips::OfferedSecurityCode(1, {}), "3C A7 19 E2 64 0B D8 71 2F 95 4E C6");
    for (int level : {0, 2}) EXPECT_EQ(chips::OfferedSecurityCode(level, site), chips::kNoSecurityCode);
}

}  // namespace
