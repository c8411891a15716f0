// Where a binary file goes: the typed address against FlashStart.
#include <gtest/gtest.h>

#include "image/BinOffset.h"

namespace {

// Each case parses the text as 0x hex, $ hex or plain decimal and subtracts flashStart, so "$100"
// with flashStart 0x100 lands at offset 0.
TEST(BinOffset, TypedAddressLessFlashStart) {
    struct Case {
        const char* text;
        uint32_t flashStart;
        uint32_t offset;
    };
    const Case cases[] = {
        {"0x00008000", 0, 0x8000},
        {"0x08001000", 0x08000000, 0x1000},
        {"4096", 0, 0x1000},
        {"$100", 0x100, 0},
        // Below FlashStart the 32-bit offset wraps round.
        {"0x0FF0", 0x1000, 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        const image::BinOffsetResult r = image::BinOffsetFromText(c.text, c.flashStart);
        EXPECT_EQ(r.offset, c.offset) << c.text;
        EXPECT_FALSE(r.error) << c.text;
    }
    // Addresses are written back as eight hex digits after 0x.
    EXPECT_EQ(image::BinAddressText(0x08000000), "0x08000000");
}

// A parse failure gives offset 0 and a message quoting the typed text.
TEST(BinOffset, TextThatIsNoNumberGivesOffsetZeroAndTheMessage) {
    const image::BinOffsetResult r = image::BinOffsetFromText("0x12G4", 0x1000);
    EXPECT_EQ(r.offset, 0u);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(*r.error, "'0x12G4' is not a valid integer value");
}

}  // namespace
