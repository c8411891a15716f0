// Writer output byte for byte, the HEX -> image -> S-record -> image round
// trip, and the binary offset and cut.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image/BinaryFile.h"
#include "image/IntelHex.h"
#include "image/ObjectFile.h"
#include "image/SRecord.h"

namespace {

TEST(ObjectFileWrite, IntelHexStartsA04RecordAtEach64KBoundary) {
    // The buffer covers 0xFFF0..0x1000F, so the range 0xFFF8..0x10007 straddles the 64 KB
    // boundary; byte i is i*7+3, so the first written byte (index 8) is 0x3B and the byte at
    // 0x10000 (index 0x10) is 0x73.
    std::vector<uint8_t> buffer(0x20);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7 + 3);
    // Each record ends in the two's complement of its byte sum: 02+00+00+04+00+00 = 06 gives FA. A
    // 04 record comes before the first data record and again where the address reaches 0x10000,
    // and data records carry only the low 16 address bits.
    EXPECT_EQ(image::WriteIntelHex(buffer, 0xFFF0, 0xFFF8, 0x10007),
              ":020000040000FA\r\n"
              ":08FFF8003B424950575E656C65\r\n"
              ":020000040001F9\r\n"
              ":08000000737A81888F969DA49C\r\n"
              ":00000001FF\r\n");
    // The range is cut to the buffer; an empty range leaves the end record.
    EXPECT_EQ(image::WriteIntelHex(buffer, 0xFFF0, 0, 0xFFF0), ":020000040000FA\r\n:01FFF000030D\r\n:00000001FF\r\n");
    // The range 0..0xFFF0 above is cut to the one byte at 0xFFF0 (value 3; the sum 01+FF+F0+00+03
    // = 0x1F3 gives checksum 0D), while 0x20000..0x30000 lies wholly past the buffer's end at
    // 0x1000F, so not even a 04 record is written.
    EXPECT_EQ(image::WriteIntelHex(buffer, 0xFFF0, 0x20000, 0x30000), ":00000001FF\r\n");
}

TEST(ObjectFileWrite, SRecordTypeFollowsTheHighestAddress) {
    // Twenty bytes of i*13+5 split into a 16-byte record and a 4-byte one; across these three
    // bases the type widens with the address: S1/S9 with 16-bit addresses, S2/S8 with 24-bit ones,
    // S3/S7 with 32-bit ones.
    std::vector<uint8_t> data(20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + 5);
    struct Case {
        uint64_t base;
        const char* expected;
    };
    const Case cases[] = {
        {0x0, "S0030000FC\r\nS113000005121F2C394653606D7A8794A1AEBBC884\r\nS1070010D5E2EFFC46\r\nS9030000FC\r\n"},
        {0x10000,
         "S0030000FC\r\nS21401000005121F2C394653606D7A8794A1AEBBC882\r\nS208010010D5E2EFFC44\r\nS804000000FB\r\n"},
        {0x08000000,
         "S0030000FC\r\nS3150800000005121F2C394653606D7A8794A1AEBBC87A\r\nS30908000010D5E2EFFC3C\r\n"
         "S70500000000FA\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        // The last address is base + 19, so each case writes the whole buffer, and with no name
        // the S0 header is S0030000FC.
        EXPECT_EQ(image::WriteSRecord(data, c.base, c.base, c.base + data.size() - 1), c.expected);
    }
    // With a name, the S0 record carries the name's bytes after the 0000 address: count 0A is two
    // address bytes, seven name bytes and the checksum. An empty buffer still gives a header and
    // the S9 end record.
    EXPECT_EQ(image::WriteSRecord({}, 0, 0, 0, "img.s19"), "S00A0000696D672E733139AD\r\nS9030000FC\r\n");
}

TEST(ObjectFileWrite, RoundTripOfA1MBImageThroughHexAndSRecord) {
    constexpr size_t kSize = 1024 * 1024;
    constexpr uint64_t kFlashStart = 0x08000000;
    // A fixed seed makes the 1 MB of pseudo-random bytes the same on every run, so a failure
    // reproduces.
    std::vector<uint8_t> original(kSize);
    std::mt19937 random(20261213);
    for (auto& b : original) b = static_cast<uint8_t>(random());

    const std::string hex = image::WriteIntelHex(original, kFlashStart, kFlashStart, kFlashStart + kSize - 1);
    // The target is 4 MB of 0xFF whose index 0 is address kFlashStart; the read may fill only the
    // first megabyte, and the count below checks that the other 3 MB keep 0xFF.
    std::vector<uint8_t> fromHex(4 * 1024 * 1024, 0xFF);
    auto loaded = image::ReadIntelHex(hex, "a.hex", {fromHex, kFlashStart});
    ASSERT_TRUE(loaded.Ok()) << loaded.Error->Text();
    EXPECT_EQ(loaded.Result.First, kFlashStart);
    EXPECT_EQ(loaded.Result.Last, kFlashStart + kSize - 1);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), fromHex.begin()));
    EXPECT_EQ(std::count(fromHex.begin() + kSize, fromHex.end(), 0xFF), static_cast<ptrdiff_t>(fromHex.size() - kSize));

    // The write reads from the 4 MB buffer but limits the range to the first megabyte; at
    // 0x08000000 the end record is the 32-bit S7, whose 14 characters plus CRLF make the last 16.
    const std::string srec = image::WriteSRecord(fromHex, kFlashStart, kFlashStart, kFlashStart + kSize - 1);
    EXPECT_EQ(srec.substr(srec.size() - 16), "S70500000000FA\r\n");
    std::vector<uint8_t> fromSRec(4 * 1024 * 1024, 0xFF);
    loaded = image::ReadSRecord(srec, "a.s19", {fromSRec, kFlashStart});
    ASSERT_TRUE(loaded.Ok()) << loaded.Error->Text();
    EXPECT_EQ(loaded.Result.First, kFlashStart);
    EXPECT_EQ(loaded.Result.Last, kFlashStart + kSize - 1);
    EXPECT_TRUE(loaded.Result.Skipped.empty());
    // Comparing the whole 4 MB buffers also checks that the S-record read left the 0xFF tail
    // untouched.
    EXPECT_EQ(fromSRec, fromHex);
}

TEST(ObjectFileWrite, BinaryOffsetAndCut) {
    struct Case {
        const char* name;
        size_t fileSize;
        size_t offset;
        bool stored;
        uint64_t first, last, cut;
    };
    // A 64-byte buffer whose index 0 is address 0x1000.
    const Case cases[] = {
        {"inside", 16, 0x10, true, 0x1010, 0x101F, 0},
        {"exactly to the end", 16, 0x30, true, 0x1030, 0x103F, 0},
        {"larger than the space left", 40, 0x30, true, 0x1030, 0x103F, 24},
        {"offset at the end", 8, 0x40, false, 0, 0, 8},
        {"offset past the end", 8, 0x1000, false, 0, 0, 8},
        {"empty file", 0, 0, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file(c.fileSize);
        // File bytes are i+1, never 0xEE, so a stray write shows in the 0xEE count.
        for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i + 1);
        std::vector<uint8_t> buffer(64, 0xEE);
        // The offset is a buffer index, not an address: offset 0x10 stores at 0x1010. With 40
        // bytes at offset 0x30, only 0x40 - 0x30 = 16 fit, so 24 are counted as cut; an offset at
        // or past the end stores nothing and counts the whole file as cut.
        const auto r = image::ReadBinary(file, {buffer, 0x1000}, c.offset);
        EXPECT_EQ(r.Stored, c.stored);
        EXPECT_EQ(r.CutBytes, c.cut);
        EXPECT_TRUE(r.Skipped.empty());
        if (c.stored) {
            EXPECT_EQ(r.First, c.first);
            EXPECT_EQ(r.Last, c.last);
            const size_t n = c.last - c.first + 1;
            EXPECT_TRUE(std::equal(file.begin(), file.begin() + n, buffer.begin() + c.offset));
            // Only the n stored bytes may change; the rest of the buffer keeps 0xEE.
            EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xEE), static_cast<ptrdiff_t>(64 - n));
        } else {
            EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xEE), 64);
        }
    }
}

TEST(ObjectFileWrite, BinaryWriterAndFillStayInsideTheBuffer) {
    std::vector<uint8_t> flash(4 * 1024 * 1024, 0x5A);
    // A 64 KB chip: indices 0..FlashEnd - FlashStart.
    EXPECT_EQ(image::WriteBinary(flash, 0, 0xFFFF).size(), 65536u);
    // The last index is inclusive, since 0..0xFFFF gives 65536 bytes; a range running past the 4
    // MB buffer is cut to 0x3FFFF0..0x3FFFFF (16 bytes), and one starting at its end gives
    // nothing.
    EXPECT_EQ(image::WriteBinary(flash, 0x3FFFF0, 0x500000).size(), 16u);
    EXPECT_TRUE(image::WriteBinary(flash, 0x400000, 0x400010).empty());

    std::vector<uint8_t> option(256, 0);
    // The index is the last one filled, inclusive: 127 fills indices 0..127, which is 128 bytes.
    image::FillBuffer(option, 127, 0xFF);
    EXPECT_EQ(std::count(option.begin(), option.end(), 0xFF), 128);
    image::FillBuffer(option, 0x3FFFF, 0xFF);  // more than the buffer holds
    EXPECT_EQ(std::count(option.begin(), option.end(), 0xFF), 256);
}

}  // namespace
