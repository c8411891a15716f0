// A scheme's own faults, whatever the ledger holds, and the streams an
// accepted scheme hands numbers from.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ledger/Scheme.h"
#include "ledger/Value.h"

namespace {

ledger::Scheme Numbers(std::vector<uint32_t> starts, uint32_t step = 1, std::optional<uint32_t> last = std::nullopt) {
    ledger::Scheme scheme;
    scheme.On = true;
    scheme.Series = "JOB";
    scheme.Starts = std::move(starts);
    scheme.Step = step;
    scheme.Last = last;
    return scheme;
}

TEST(Scheme, RefusedWhateverTheLedgerHolds) {
    const struct {
        const char* what;
        ledger::Scheme scheme;
        const char* message;
    } cases[] = {
        {"step 0", Numbers({0x1000}, 0), "serial step 0 is out of range: 1 to 65535"},
        {"step past the field", Numbers({0x1000}, 65536), "serial step 65536 is out of range: 1 to 65535"},
        {"no start", Numbers({}), "no serial start"},
        {"two starts", Numbers({1, 2}), "2 serial starts: give one, or one for each of the four channels"},
        {"equal starts", Numbers({1, 1, 1, 1}), "channels 1 and 2 have the same serial start 0x00000001"},
        {"two of four equal", Numbers({0x1000, 0x2000, 0x3000, 0x2000}),
         "channels 2 and 4 have the same serial start 0x00002000"},
        {"last before the start", Numbers({0x1000}, 1, 0x0FFF),
         "the last serial number 0x00000FFF is before the start 0x00001000"},
        {"last before a stream", Numbers({0x1000, 0x2000, 0x3000, 0x4000}, 1, 0x3FFF),
         "the last serial number 0x00003FFF is before the start 0x00004000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto error = ledger::SchemeError(c.scheme);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, c.message);
    }
}

TEST(Scheme, StreamsNeverMeetNorWrap) {
    using S = ledger::Stream;
    const struct {
        const char* what;
        ledger::Scheme scheme;
        std::vector<S> streams;
    } cases[] = {
        {"one start runs to the top", Numbers({0x1000}), {{0x1000, 0xFFFFFFFF}}},
        {"the top on the step", Numbers({0x10}, 0x10), {{0x10, 0xFFFFFFF0}}},
        {"only its first fits", Numbers({0xFFFFFFF0}, 0x100), {{0xFFFFFFF0, 0xFFFFFFF0}}},
        {"a last off the step", Numbers({0x1000}, 2, 0x1005), {{0x1000, 0x1004}}},
        {"the largest step", Numbers({0}, 0xFFFF), {{0, 0xFFFF * 0x10001u}}},
        {"four in channel order, each before the next",
         Numbers({0x3000, 0x1000, 0x4000, 0x2000}),
         {{0x3000, 0x3FFF}, {0x1000, 0x1FFF}, {0x4000, 0xFFFFFFFF}, {0x2000, 0x2FFF}}},
        {"four with a last",
         Numbers({0x1000, 0x2000, 0x3000, 0x4000}, 1, 0x4FFF),
         {{0x1000, 0x1FFF}, {0x2000, 0x2FFF}, {0x3000, 0x3FFF}, {0x4000, 0x4FFF}}},
        {"interleaved streams never meet",
         Numbers({0, 1, 2, 3}, 4),
         {{0, 0xFFFFFFFC}, {1, 0xFFFFFFFD}, {2, 0xFFFFFFFE}, {3, 0xFFFFFFFF}}},
        {"a stream ends before the next on its steps",
         Numbers({0x1000, 0x1001, 0x2000, 0x2001}, 2),
         {{0x1000, 0x1FFE}, {0x1001, 0x1FFF}, {0x2000, 0xFFFFFFFE}, {0x2001, 0xFFFFFFFF}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ledger::SchemeError(c.scheme), std::nullopt);
        const auto streams = ledger::StreamsOf(c.scheme);
        ASSERT_EQ(streams.size(), c.streams.size());
        for (size_t i = 0; i < streams.size(); ++i) {
            EXPECT_EQ(streams[i].First, c.streams[i].First) << "stream " << i;
            EXPECT_EQ(streams[i].Last, c.streams[i].Last) << "stream " << i;
        }
    }
}

TEST(Scheme, ValueTextKeepsSecretsOut) {
    ledger::Value number;
    number.Number = 0x1004;
    EXPECT_EQ(number.Text(), "0x00001004");

    ledger::Value mac;
    mac.ListLine = 3;
    mac.Bytes = {0x00, 0x11, 0x22, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(mac.Text(), "001122ABCDEF");

    ledger::Value key = mac;
    key.Secret = true;
    key.Sha256 = std::string(64, 'a');
    EXPECT_EQ(key.Text(), "line 3 sha256:" + std::string(64, 'a'));
    EXPECT_EQ(key.Text().find("ABCDEF"), std::string::npos);
}

}  // namespace
