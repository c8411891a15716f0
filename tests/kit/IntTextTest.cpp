/*
 * Checks the text-to-integer conversions: the spellings taken (decimal, 0x or $ hex, leading
 * blanks, a sign), those refused, and how the 64-bit and 32-bit forms treat hex past their signed
 * range. A refusal is an empty optional, or a ConvertError from the throwing forms.
 */
#include "kit/IntText.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* text;
    bool ok;
    int64_t value;
};

// Hex text is taken as a bit pattern, so 0xFFFFFFFFFFFFFFFF is -1, while decimal past INT64_MAX is
// refused; leading blanks are skipped, trailing ones are not.
TEST(IntText, Int64Conversions) {
    const Case cases[] = {
        {"0", true, 0},
        {"123", true, 123},
        {"  42", true, 42},
        {"-7", true, -7},
        {"+7", true, 7},
        {"0x1F", true, 31},
        {"0XfF", true, 255},
        {"$10", true, 16},
        {"-$10", true, -16},
        {"4294967297", true, 4294967297LL},
        {"0xC0000000", true, 0xC0000000LL},
        {"0xFFFFFFFFFFFFFFFF", true, -1},
        {"9223372036854775807", true, INT64_MAX},
        {"9223372036854775808", false, 0},
        {"-9223372036854775808", true, INT64_MIN},
        {"", false, 0},
        {"   ", false, 0},
        {"0x", false, 0},
        {"$", false, 0},
        {"12 ", false, 0},
        {"1.5", false, 0},
        {"abc", false, 0},
        {"0x1G", false, 0},
        {"--1", false, 0},
    };
    for (const auto& c : cases) {
        auto v = kit::TryStrToInt64(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        if (c.ok && v) {
            EXPECT_EQ(*v, c.value) << c.text;
        }
    }
}

// Same rule at 32 bits: 0xFFFFFFFF gives -1 and $80000000 gives INT32_MIN, but nine hex digits
// overflow.
TEST(IntText, Int32Conversions) {
    const Case cases[] = {
        {"0x10001", true, 0x10001},       {"2147483647", true, INT32_MAX}, {"2147483648", false, 0},
        {"-2147483648", true, INT32_MIN}, {"0xFFFFFFFF", true, -1},        {"$80000000", true, INT32_MIN},
        {"0x100000000", false, 0},
    };
    for (const auto& c : cases) {
        auto v = kit::TryStrToInt(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        if (c.ok && v) {
            EXPECT_EQ(*v, c.value) << c.text;
        }
    }
}

// The message quotes the refused text inside single quotes.
TEST(IntText, ErrorNamesTheText) {
    try {
        kit::StrToInt64("12x");
        FAIL() << "no error";
    } catch (const kit::ConvertError& e) {
        EXPECT_STREQ(e.what(), "'12x' is not a valid integer value");
    }
    EXPECT_THROW(kit::StrToInt("0x"), kit::ConvertError);
}

}  // namespace
