// The read range: the address as shown, and what a typed range stores.
#include <gtest/gtest.h>

#include "kit/IntText.h"
#include "readback/ReadRange.h"

namespace {

using readback::ReadBackRange;

// The cases trace the rule: the address is cut down to a multiple of 16 ("0x1234", or decimal
// "4660", gives 0x1230; "-1" wraps to 0xFFFFFFFF and gives 0xFFFFFFF0), and the length is held
// within 16..4096 (5000 gives 4096, 8 and -7 give 16, 100 stays).
TEST(ReadRange, TypedRangeIsAlignedAndBounded) {
    struct Case {
        const char* address;
        int64_t length;
        uint32_t storedAddress;
        uint16_t storedLength;
        const char* shown;
    };
    const Case cases[] = {
        {"0x1234", 5000, 0x1230, 4096, "0x00001230"}, {"  $10", 8, 0x10, 16, "0x00000010"},
        {"4660", 100, 0x1230, 100, "0x00001230"},     {"0xFFFFFFFF", 4096, 0xFFFFFFF0u, 4096, "0xFFFFFFF0"},
        {"-1", -7, 0xFFFFFFF0u, 16, "0xFFFFFFF0"},
    };
    for (const Case& c : cases) {
        ReadBackRange range;
        readback::SetReadRange(range, c.address, c.length);
        EXPECT_EQ(range.ReadBackAddress, c.storedAddress) << c.address;
        EXPECT_EQ(range.ReadBackLength, c.storedLength) << c.length;
        EXPECT_EQ(readback::ReadAddressText(range), c.shown);
    }
}

TEST(ReadRange, AddressThatIsNoNumberKeepsTheRange) {
    ReadBackRange range{0x2000, 64};
    // A malformed address throws before the range is written, so the earlier 0x2000 and 64
    // survive; a default range shows as eight zero digits.
    EXPECT_THROW(readback::SetReadRange(range, "0x12G4", 2048), kit::ConvertError);
    EXPECT_EQ(range.ReadBackAddress, 0x2000u);
    EXPECT_EQ(range.ReadBackLength, 64);
    EXPECT_EQ(readback::ReadAddressText(ReadBackRange{}), "0x00000000");
}

}  // namespace
