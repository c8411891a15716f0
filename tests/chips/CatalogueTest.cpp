// The catalogue's lists and the values every type derives when chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "chips/Catalogue.h"
#include "chips/ChipSettings.h"
#include "chips/RamCode.h"

namespace {

using chips::Catalogue;
using chips::RamCode;

// Each series is checked for its position in the list, its name, its code and its number of types.
// A code does not identify a series: 0x10 is shared by five of them.
TEST(Catalogue, TwelveSeriesInListOrderWithTheirCodes) {
    struct Expect {
        const char* name;
        uint8_t code;
        size_t types;
    };
    // The type counts add up to 79 (11+6+7+6+9+7+6+6+5+6+6+4), which is the total checked after
    // the loop.
    const Expect expected[] = {
        {"HC32F00xxx", 0x00, 11}, {"HC32F0x0xxx", 0x10, 6}, {"HC32F17xxx", 0x40, 7}, {"HC32F19xxx", 0x42, 6},
        {"HC32F46xxx", 0x30, 9},  {"HC32L07xxx", 0x10, 7},  {"HC32L11xxx", 0x10, 6}, {"HC32L13xxx", 0x10, 6},
        {"HC32L15xxx", 0x10, 5},  {"HC32L17xxx", 0x40, 6},  {"HC32L19xxx", 0x42, 6}, {"HC32F12xxx", 0x20, 4},
    };
    ASSERT_EQ(Catalogue().size(), std::size(expected));
    size_t total = 0;
    std::set<std::string_view> names;
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& s = Catalogue()[i];
        EXPECT_EQ(s.name, expected[i].name);
        EXPECT_EQ(s.code, expected[i].code) << s.name;
        EXPECT_EQ(s.types.size(), expected[i].types) << s.name;
        for (auto t : s.types) {
            // Every listed type name is exactly twelve characters long, which the tenth-character
            // and seven-character rules below depend on.
            EXPECT_EQ(t.size(), 12u) << t;
            names.insert(t);
        }
        total += s.types.size();
    }
    EXPECT_EQ(total, 79u);
    // A set of 79 names from 79 list entries proves that no type appears in two series or twice in
    // one.
    EXPECT_EQ(names.size(), 79u);  // no type listed twice
}

TEST(Catalogue, TypePositionsAreTheTypeIndex) {
    struct At {
        size_t series, index;
        const char* type;
    };
    const At cases[] = {
        {0, 0, "HC32F002C4PZ"},  {0, 4, "HC32F003C4UA"}, {0, 10, "HC32F005C6PB"}, {1, 5, "HC32F030H8TA"},
        {4, 0, "HC32F460PETB"},  {4, 3, "HC32F460PCTB"}, {4, 8, "HC32F460JCTA"},  {6, 3, "HC32L110C4UA"},
        {7, 2, "HC32L136K8TA"},  {8, 0, "HC32L150KATA"}, {9, 0, "HC32L170FAUA"},  {10, 5, "HC32L196KCTA"},
        {11, 3, "HC32F120F6TA"},
    };
    // The index into a series' types list is the type's position, the same value TypePositionIn
    // and listIndex report.
    for (const At& c : cases) EXPECT_EQ(Catalogue()[c.series].types[c.index], c.type);
}

// The listing flattens the catalogue in order, so its front is series 0, type 0, and its back is
// the last type of series 11. Each entry carries that type's flash size and RAM code.
TEST(Catalogue, ListingHasEveryTypeWithSizeAndRamCode) {
    const auto listing = chips::CatalogueListing();
    ASSERT_EQ(listing.size(), 79u);
    EXPECT_EQ(listing.front().seriesName, "HC32F00xxx");
    EXPECT_EQ(listing.front().typeName, "HC32F002C4PZ");
    EXPECT_EQ(listing.front().flashSizeKB, 18);
    EXPECT_EQ(listing.front().ramCode, RamCode::A);
    const auto l150 =
        std::find_if(listing.begin(), listing.end(), [](auto& e) { return e.typeName == "HC32L150KATA"; });
    ASSERT_NE(l150, listing.end());
    EXPECT_EQ(l150->seriesIndex, 8u);
    EXPECT_EQ(l150->listIndex, 0u);
    EXPECT_EQ(l150->flashSizeKB, 128);
    EXPECT_EQ(chips::RamCodeLetter(l150->ramCode), "B");
    EXPECT_EQ(listing.back().typeName, "HC32F120F6TA");
    EXPECT_EQ(listing.back().flashSizeKB, 32);
}

TEST(Catalogue, DefaultSeriesIsTheOneListingTheName) {
    EXPECT_EQ(chips::DefaultSeriesIndex("HC32L136K8TA"), 7u);
    EXPECT_EQ(chips::DefaultSeriesIndex("HC32L170FAUA"), 9u);
    EXPECT_EQ(chips::DefaultSeriesIndex("HC32F120F6TA"), 11u);
    EXPECT_EQ(chips::DefaultSeriesIndex("HC32F002C4PZ"), 0u);
    // The lookup needs an exact, case-sensitive match. A lower-case name, a name one character
    // short, or an empty name all fall back to series 0.
    EXPECT_EQ(chips::DefaultSeriesIndex("hc32l136k8ta"), 0u);
    EXPECT_EQ(chips::DefaultSeriesIndex("HC32L136K8T"), 0u);
    EXPECT_EQ(chips::DefaultSeriesIndex(""), 0u);
}

// Most names take their size from the tenth character (index 9): '4' gives 16, '6' gives 32, '8'
// gives 64, 'A' and 'B' give 128, and so on up to 'K' for 3072. For example, "HC32F030K8TA" has
// '8' there and gets 64. Lower-case letters and names shorter than ten characters give 1024. An
// upper-case "HC32F002" prefix overrides this: its '4' gives 18 and anything else gives 32. In
// lower case the prefix does not match, so "hc32f002c4pz" gets 16.
TEST(FlashSize, TenthCharacterWithTheF002AndShortNameRules) {
    struct Case {
        const char* name;
        uint16_t kb;
    };
    const Case cases[] = {
        {"HC32F003C4UA", 16},  {"HC32F005C6UA", 32}, {"HC32F030K8TA", 64},  {"HC32L170FAUA", 128}, {"XXXXXXXXXB", 128},
        {"HC32F460PCTB", 256}, {"XXXXXXXXXD", 384},  {"HC32F460PETB", 512}, {"XXXXXXXXXF", 768},   {"XXXXXXXXXG", 1024},
        {"XXXXXXXXXI", 2048},  {"XXXXXXXXXK", 3072}, {"XXXXXXXXXa", 1024},  {"XXXXXXXXXe", 1024},  {"HC32L136K8", 64},
        {"HC32L136K", 1024},   {"", 1024},           {"HC32F002C4PZ", 18},  {"HC32F002D4UZ", 18},  {"HC32F002C6PZ", 32},
        {"HC32F002C8", 32},    {"HC32F002C", 32},    {"HC32F002", 32},      {"hc32f002c4pz", 16},
    };
    for (const Case& c : cases) EXPECT_EQ(chips::FlashSizeKBFromName(c.name), c.kb) << '"' << c.name << '"';
}

// The image is chosen by the first seven characters. "HC32F00" and "HC32L10" select A, which is
// 1970 bytes. "HC32L15" and "HC32F14" select B, which is 3138 bytes. Any other text, including
// shorter or lower-case text, selects C, which is 2034 bytes.
TEST(RamCode, ImagesHaveTheirExactSizesAndAreChosenBySevenCharacters) {
    struct Case {
        const char* name;
        RamCode which;
        size_t size;
    };
    const Case cases[] = {
        {"HC32F002C4PZ", RamCode::A, 1970},
        {"HC32F005C6PB", RamCode::A, 1970},
        {"HC32L10xxxxx", RamCode::A, 1970},
        {"HC32L110C4UA", RamCode::C, 2034},
        {"HC32L150KATA", RamCode::B, 3138},
        {"HC32L156JATA", RamCode::B, 3138},
        {"HC32F14", RamCode::B, 3138},
        {"HC32F030K8TA", RamCode::C, 2034},
        {"HC32F460PETB", RamCode::C, 2034},
        {"HC32F0", RamCode::C, 2034},
        {"", RamCode::C, 2034},
        {"hc32f002c4pz", RamCode::C, 2034},
    };
    for (const Case& c : cases) {
        const auto image = chips::SelectRamCode(c.name);
        EXPECT_EQ(image.which, c.which) << c.name;
        EXPECT_EQ(image.bytes.size(), c.size) << c.name;
    }
    // Placeholders are real bytes, distinct per image, not a fill.
    const auto a = chips::SelectRamCode("HC32F00").bytes;
    const auto b = chips::SelectRamCode("HC32L15").bytes;
    const auto c = chips::SelectRamCode("HC32F46").bytes;
    // More than 200 distinct byte values per image rules out an image made of one repeated fill
    // byte.
    for (auto image : {a, b, c}) EXPECT_GT(std::set<uint8_t>(image.begin(), image.end()).size(), 200u);
    EXPECT_FALSE(std::equal(a.begin(), a.end(), c.begin()));
    EXPECT_FALSE(std::equal(c.begin(), c.end(), b.begin()));
}

TEST(ResetOptionBuffer, FillsTheUsedHalfOnly) {
    std::array<uint8_t, chips::kOptionBufferSize> option{};
    // The 0x5A sentinel shows which bytes the reset leaves untouched.
    option.fill(0x5A);
    chips::ResetOptionBuffer(option);
    EXPECT_TRUE(std::all_of(option.begin(), option.begin() + 128, [](uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::all_of(option.begin() + 128, option.end(), [](uint8_t b) { return b == 0x5A; }));
}

}  // namespace
