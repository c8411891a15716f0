// Hand-written Intel HEX and S-record files against the exact load result or
// the exact error. Every faulty file starts with a good data record, so a
// reader that stored as it went would show it in the buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/IntelHex.h"
#include "image/ObjectFile.h"
#include "image/SRecord.h"

namespace {

using image::AddressRange;

// The size of every buffer in the table cases; the cases at the 4 MB edge depend on it.
constexpr size_t kImageSize = 4 * 1024 * 1024;
// No expected byte uses this value, so any byte still equal to it counts as unwritten.
constexpr uint8_t kUntouched = 0xEE;

enum class Format { Hex, SRec };

struct Bytes {
    uint64_t address;
    std::vector<uint8_t> values;
};

struct ReadCase {
    const char* name;
    Format format;
    std::string text;
    // The address that image[0] stands for.
    uint64_t base;
    // A good file:
    uint64_t first = 0, last = 0;
    std::vector<Bytes> bytes = {};
    // Inclusive address ranges that fell outside the buffer and were not stored.
    std::vector<AddressRange> skipped = {};
    // A faulty file: "f:LINE: message"
    std::string error = {};
};

image::LoadOutcome Read(const ReadCase& c, std::vector<uint8_t>& image) {
    const image::LoadTarget target{image, c.base};
    // "f" is the file name that each error text begins with.
    return c.format == Format::Hex ? image::ReadIntelHex(c.text, "f", target) : image::ReadSRecord(c.text, "f", target);
}

void Check(const ReadCase& c) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image(kImageSize, kUntouched);
    const auto outcome = Read(c, image);
    // A faulty file must leave every byte untouched, which holds only if the reader checks the
    // whole file before storing any of it.
    if (!c.error.empty()) {
        ASSERT_FALSE(outcome.Ok());
        EXPECT_EQ(outcome.Error->Text(), c.error);
        EXPECT_EQ(std::count(image.begin(), image.end(), kUntouched), static_cast<ptrdiff_t>(kImageSize))
            << "a faulty file changed the buffer";
        return;
    }
    ASSERT_TRUE(outcome.Ok()) << outcome.Error->Text();
    const auto& r = outcome.Result;
    EXPECT_TRUE(r.Stored);
    EXPECT_EQ(r.First, c.first);
    EXPECT_EQ(r.Last, c.last);
    EXPECT_EQ(r.Skipped, c.skipped);
    // Each expected span is compared at address − base. The count of changed bytes must then equal
    // the total span length, so a stray write anywhere else also fails.
    size_t expectedCount = 0;
    for (const auto& b : c.bytes) {
        const size_t index = b.address - c.base;
        EXPECT_EQ(std::vector<uint8_t>(image.begin() + index, image.begin() + index + b.values.size()), b.values)
            << "at 0x" << std::hex << b.address;
        expectedCount += b.values.size();
    }
    EXPECT_EQ(kImageSize - std::count(image.begin(), image.end(), kUntouched), expectedCount)
        << "bytes written outside the expected places";
    EXPECT_EQ(r.BytesStored, expectedCount);
}

TEST(ObjectFileRead, IntelHex) {
    // One good data record: four bytes at 0x10.
    const std::string good = ":0400100001020304E2\n";
    // In the 02/04 case, 04 0001 puts AA BB at 0x10000. Then 02 2000 sets a segment of 0x2000 × 16
    // = 0x20000, so CC lands at 0x20010, and 04 0000 returns DD to 0x20. First and Last are
    // therefore 0x20 and 0x20010. In the crossing case, 04 003F and offset FFF8 give 0x3FFFF8, so
    // eight of the sixteen bytes fit and 0x400000..0x400007 are skipped.
    const ReadCase cases[] = {
        {"good, CR LF", Format::Hex, ":0400100001020304E2\r\n:00000001FF\r\n", 0, 0x10, 0x13, {{0x10, {1, 2, 3, 4}}}},
        {"lower case, LF, blank lines, anything after the end record",
         Format::Hex,
         "\n:0400100001020304e2\n\n   \n:00000001ff\n:garbage\n",
         0,
         0x10,
         0x13,
         {{0x10, {1, 2, 3, 4}}}},
        {"02 and 04 each replace the upper address; 03 and 05 ignored",
         Format::Hex,
         ":020000040001F9\n:02000000AABB99\n:020000022000DC\n:01001000CC23\n:020000040000FA\n:01002000DD02\n"
         ":0400000300001234B3\n:0400000508000100EE\n:00000001FF\n",
         0,
         0x20,
         0x20010,
         {{0x10000, {0xAA, 0xBB}}, {0x20010, {0xCC}}, {0x20, {0xDD}}}},
        {"record crossing the end of the 4 MB image",
         Format::Hex,
         ":02000004003FBB\n:10FFF800000102030405060708090A0B0C0D0E0F81\n:00000001FF\n",
         0,
         0x3FFFF8,
         0x3FFFFF,
         {{0x3FFFF8, {0, 1, 2, 3, 4, 5, 6, 7}}},
         {{0x400000, 0x400007}}},
        {"data below the buffer's base address",
         Format::Hex,
         ":020000040800F2\n:020100001122CA\n:020000040000FA\n:0100000033CC\n:00000001FF\n",
         0x08000000,
         0x08000100,
         0x08000101,
         {{0x08000100, {0x11, 0x22}}},
         {{0, 0}}},
        {"bad checksum, blank lines counted",
         Format::Hex,
         "\r\n" + good + "\n:0400100001020304E3\r\n:00000001FF\n",
         0,
         0,
         0,
         {},
         {},
         "f:4: bad checksum 0xE3, expected 0xE2"},
        {"bad length",
         Format::Hex,
         good + ":0500100001020304E2\n:00000001FF\n",
         0,
         0,
         0,
         {},
         {},
         "f:2: bad length: the record says 5 data bytes but holds 4"},
        {"odd digit count",
         Format::Hex,
         good + ":0400100001020304E\n:00000001FF\n",
         0,
         0,
         0,
         {},
         {},
         "f:2: odd number of hex digits"},
        {"non-hex character",
         Format::Hex,
         good + ":04001000010G0304E2\n:00000001FF\n",
         0,
         0,
         0,
         {},
         {},
         "f:2: non-hex character 'G' in column 13"},
        {"missing end record", Format::Hex, good + good, 0, 0, 0, {}, {}, "f:2: missing end record (type 01)"},
        {"unknown record type",
         Format::Hex,
         good + ":00000006FA\n:00000001FF\n",
         0,
         0,
         0,
         {},
         {},
         "f:2: unknown record type 0x06"},
        {"04 record of the wrong length",
         Format::Hex,
         good + ":03000004000000F9\n:00000001FF\n",
         0,
         0,
         0,
         {},
         {},
         "f:2: bad length for a type 04 record: 3 data bytes, must be 2"},
        {"not a record",
         Format::Hex,
         good + "0400100001020304E2\n:00000001FF\n",
         0,
         0,
         0,
         {},
         {},
         "f:2: record does not start with ':'"},
        {"too short", Format::Hex, good + ":0000FF\n:00000001FF\n", 0, 0, 0, {}, {}, "f:2: record too short"},
    };
    for (const auto& c : cases) Check(c);
}

TEST(ObjectFileRead, SRecord) {
    // One good S1 record: three bytes at 0x1234.
    const std::string good = "S1061234010203AD\n";
    // In the first case, S3 puts one byte at 0x08000010, past the 4 MB buffer from 0, so it is
    // skipped and left out of Last; Last comes from the S2 bytes at 0x123456. The S5 count of 3
    // matches the S1, S2 and S3 records. After an S8 or S7 terminator, the records that follow are
    // not checked, so a bad checksum there causes no error.
    const ReadCase cases[] = {
        {"S0 header, S1, S2, S3, S5 count, S9; CR LF",
         Format::SRec,
         "S00600004844521B\r\nS1061234010203AD\r\nS206123456040554\r\nS3060800001006DB\r\nS5030003F9\r\nS9030000FC\r\n",
         0,
         0x1234,
         0x123457,
         {{0x1234, {1, 2, 3}}, {0x123456, {4, 5}}},
         {{0x08000010, 0x08000010}}},
        {"lower case, LF, S8 terminator, anything after it",
         Format::SRec,
         "s1061234010203ad\n\ns804000000fb\nS1061234010203AE\n",
         0,
         0x1234,
         0x1236,
         {{0x1234, {1, 2, 3}}}},
        {"S3 crossing the end of the 4 MB image, S7 terminator",
         Format::SRec,
         "S30D003FFFFC09080706050403028C\nS70500000000FA\n",
         0,
         0x3FFFFC,
         0x3FFFFF,
         {{0x3FFFFC, {9, 8, 7, 6}}},
         {{0x400000, 0x400003}}},
        {"S5 count matching",
         Format::SRec,
         good + "S5030001FB\nS9030000FC\n",
         0,
         0x1234,
         0x1236,
         {{0x1234, {1, 2, 3}}}},
        {"bad checksum",
         Format::SRec,
         good + "S1061234010203AE\nS9030000FC\n",
         0,
         0,
         0,
         {},
         {},
         "f:2: bad checksum 0xAE, expected 0xAD"},
        {"bad length",
         Format::SRec,
         good + "S1071234010203AD\nS9030000FC\n",
         0,
         0,
         0,
         {},
         {},
         "f:2: bad length: the record says 7 bytes follow but holds 6"},
        {"S5 count not matching",
         Format::SRec,
         good + "S5030003F9\nS9030000FC\n",
         0,
         0,
         0,
         {},
         {},
         "f:2: record count 3 does not match the 1 data records before it"},
        {"missing terminator", Format::SRec, good, 0, 0, 0, {}, {}, "f:1: missing end record (S7, S8 or S9)"},
        {"unknown record type",
         Format::SRec,
         good + "S403000000\nS9030000FC\n",
         0,
         0,
         0,
         {},
         {},
         "f:2: unknown record type S4"},
        {"too short for its type",
         Format::SRec,
         good + "S3030000FC\nS9030000FC\n",
         0,
         0,
         0,
         {},
         {},
         "f:2: record too short for an S3 record"},
        {"non-hex character",
         Format::SRec,
         good + "S10612340102X3AD\nS9030000FC\n",
         0,
         0,
         0,
         {},
         {},
         "f:2: non-hex character 'X' in column 13"},
        {"odd digit count",
         Format::SRec,
         good + "S1061234010203A\nS9030000FC\n",
         0,
         0,
         0,
         {},
         {},
         "f:2: odd number of hex digits"},
        {"not a record",
         Format::SRec,
         good + ":00000001FF\nS9030000FC\n",
         0,
         0,
         0,
         {},
         {},
         "f:2: record does not start with 'S'"},
    };
    // S5 counts the data records before it, including skipped ones, so a count of 3 after one
    // record fails on the S5 line.
    for (const auto& c : cases) Check(c);
}

TEST(ObjectFileRead, EmptyAndAllOutsideFilesStoreNothing) {
    // The 256-byte buffer starts at 0x1FFFF800, so no record here reaches it.
    std::vector<uint8_t> image(256, kUntouched);
    const image::LoadTarget target{image, 0x1FFFF800};
    // A file with only the end record is valid, but it stores nothing and skips nothing.
    auto hex = image::ReadIntelHex(":00000001FF\n", "f", target);
    ASSERT_TRUE(hex.Ok());
    EXPECT_FALSE(hex.Result.Stored);
    EXPECT_TRUE(hex.Result.Skipped.empty());

    // 0x1234..0x1236 lies below the base, so all three bytes are reported as skipped.
    auto srec = image::ReadSRecord("S1061234010203AD\nS9030000FC\n", "f", target);
    ASSERT_TRUE(srec.Ok());
    EXPECT_FALSE(srec.Result.Stored);
    EXPECT_EQ(srec.Result.Skipped, (std::vector<AddressRange>{{0x1234, 0x1236}}));
    EXPECT_EQ(std::count(image.begin(), image.end(), kUntouched), 256);

    auto empty = image::ReadIntelHex("", "f", target);
    ASSERT_FALSE(empty.Ok());
    EXPECT_EQ(empty.Error->Text(), "f:1: missing end record (type 01)");
}

TEST(ObjectFileRead, HighAddressesDoNotWrap) {
    // 04 FFFF + offset FFFF: the second byte lies at 2^32, not at 0.
    std::vector<uint8_t> image(16, kUntouched);
    // Addresses are held in 64 bits, so the range ends at 0x100000000 and FormatRanges prints it
    // with nine digits.
    auto outcome = image::ReadIntelHex(":02000004FFFFFC\n:02FFFF001122CD\n:00000001FF\n", "f", {image, 0});
    ASSERT_TRUE(outcome.Ok()) << outcome.Error->Text();
    EXPECT_FALSE(outcome.Result.Stored);
    EXPECT_EQ(outcome.Result.Skipped, (std::vector<AddressRange>{{0xFFFFFFFF, 0x100000000}}));
    EXPECT_EQ(std::count(image.begin(), image.end(), kUntouched), 16);
    EXPECT_EQ(image::FormatRanges(outcome.Result.Skipped), "0xFFFFFFFF-0x100000000");
}

}  // namespace
