// The receive thread's scan for the end of a frame.
#include <gtest/gtest.h>

#include <vector>

#include "serial/FrameEnd.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool Feed(serial::FrameEnd& scan, const Bytes& bytes) { return scan.Feed(bytes.data(), bytes.size()); }

// 0xC0 marks frame edges. The scan reports an end only at a closing 0xC0 that follows at least one
// content byte, so two delimiters in a row leave it open, and bytes before the first delimiter are
// ignored.
TEST(FrameEnd, EndsOnlyWhereAFrameCloses) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool ended;
    };
    const Case cases[] = {
        {"whole frame with its fill", {0xC0, 0x01, 0x02, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true},
        {"opened, not closed", {0xC0, 0x01, 0x02}, false},
        {"bytes before any delimiter", {0x11, 0x22, 0xFF}, false},
        {"a doubled delimiter only opens", {0xC0, 0xC0}, false},
        {"doubled opener, then a frame", {0xC0, 0xC0, 0x05, 0xC0}, true},
        {"stuffed delimiter inside", {0xC0, 0xDB, 0xDC, 0x01, 0xC0}, true},
        {"garbage, then a frame", {0x55, 0xAA, 0xC0, 0x07, 0xC0}, true},
    };
    for (const Case& c : cases) {
        serial::FrameEnd scan;
        EXPECT_EQ(Feed(scan, c.bytes), c.ended) << c.name;
    }
}

// The scan keeps its state from one feed to the next. Once a frame has ended, the 0xFF fill after
// it neither ends nor opens a frame; only a fresh 0xC0 starts the next one.
TEST(FrameEnd, AFrameMaySpanFeedsAndTheFillDoesNotOpenTheNext) {
    serial::FrameEnd scan;
    EXPECT_FALSE(Feed(scan, {0xC0, 0x01}));
    EXPECT_FALSE(Feed(scan, {0x02, 0x03}));
    EXPECT_TRUE(Feed(scan, {0x04, 0xC0, 0xFF, 0xFF}));
    EXPECT_FALSE(Feed(scan, {0xFF, 0xFF, 0xFF}));  // the rest of the fill
    EXPECT_FALSE(Feed(scan, {0xC0, 0x09}));        // the next frame opens
    EXPECT_TRUE(Feed(scan, {0xC0}));
}

}  // namespace
