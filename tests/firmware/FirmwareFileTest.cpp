/*
 * Tests the firmware file reader on files built byte by byte, plus one file made by the writer.
 * HandFile lays out the format: a masked mark, two bytes (8 and 9) the checksum skips, the version
 * text, key-masked words from 32, a key area from 106, the stored image at 3346, 838 filler bytes
 * and a 4-byte checksum. Seal recomputes that checksum, so a test that edits covered bytes reseals
 * them and then fails on the single rule it means to probe. The cases cover descrambling, checksum
 * coverage, the mark, size and address limits, oversized reads and the upgrade version comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "firmware/FirmwareFile.h"
#include "firmware/FirmwareWriter.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Offsets are written out here rather than taken from the format's
// constants, so a mistake in those cannot hide.
void PutWord(Bytes& f, size_t at, uint16_t v) {
    // Low byte first: PutWord(f, 32, 0x1234) gives f[32] = 0x34 and f[33] = 0x12.
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Plain unsigned addition of every byte before the checksum except 8 and 9; ChecksumCoverage
// expects exactly this coverage.
uint32_t SumCovered(const Bytes& f, size_t checksumAt) {
    uint32_t sum = 0;
    for (size_t i = 0; i < checksumAt; ++i)
        if (i != 8 && i != 9) sum += f[i];
    return sum;
}

// Callers must pass the offset the reader uses, 3346 + stored + 838, or the file reads as having a
// bad checksum.
void Seal(Bytes& f, size_t checksumAt) {
    const uint32_t sum = SumCovered(f, checksumAt);
    for (int i = 0; i < 4; ++i) f[checksumAt + i] = static_cast<uint8_t>(sum >> (8 * i));
}

// A file with header key 0x1234, end 0x2400, version "V2.14", key bytes
// 0/1 = 11 22 and 4/5 = 33 44 (all others 0), the stored image bytes given
// from offset 3346 and a filler of 0x5A.
Bytes HandFile(uint16_t length, size_t stored, const Bytes& image, uint16_t end = 0x2400) {
    // Header 3346, stored image, 838 filler and 4 checksum bytes: stored 32 gives 4220 with the
    // checksum at 4216; stored 0 gives 4188.
    Bytes f(3346 + stored + 838 + 4, 0);
    const uint8_t magic[8] = {0x80, 0x90, 0xE0, 0xAA, 0x94, 0xBF, 0x85, 0xA0};  // "RB2xFmWr" ^ 0xD2
    std::memcpy(f.data(), magic, 8);
    f[8] = 0x77;
    f[9] = 0x88;
    std::memcpy(&f[10], "V2.14", 5);
    PutWord(f, 32, 0x1234);
    // End and length (at 40) are stored XORed with the header key; the reader gets back end 0x2400
    // and length 17. The start 0x2000 is not in the file.
    PutWord(f, 34, end ^ 0x1234);
    PutWord(f, 36, 0xBEEF);
    PutWord(f, 38, 0xBEEF);
    PutWord(f, 40, length ^ 0x1234);
    f[42] = 0x99;  // text field: not used
    // The key area begins at 106, so KeyBlock[0] is f[106] and KeyBlock[5] is f[111].
    f[106] = 0x11;
    f[107] = 0x22;
    f[110] = 0x33;
    f[111] = 0x44;
    // Stored bytes past the given image stay zero.
    std::copy(image.begin(), image.end(), f.begin() + 3346);
    for (size_t i = 0; i < 838; ++i) f[3346 + stored + i] = 0x5A;
    Seal(f, 3346 + stored + 838);
    return f;
}

firmware::FirmwareFile Load(const Bytes& f) { return firmware::LoadFirmwareFile(f.data(), f.size()); }

const Bytes kImage17 = {0x10, 0x20, 0x30, 0x40, 0x33, 0x44, 0x00, 0xFF, 0x01,
                        0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xAB, 0xCD};

TEST(FirmwareFile, HandBuiltFileReadsAndDescrambles) {
    const Bytes f = HandFile(17, 32, kImage17);
    ASSERT_EQ(f.size(), 4220u);  // checksum at 4216
    const auto r = Load(f);
    ASSERT_TRUE(r.Valid) << r.Reason;
    EXPECT_TRUE(r.Reason.empty());
    EXPECT_FALSE(r.Oversized);
    EXPECT_EQ(r.VersionText(), "V2.14");
    EXPECT_EQ(r.FirmwareVersion[5], 0);
    EXPECT_EQ(r.FirmwareVersion[31], 0);
    EXPECT_EQ(r.FirmwareStart, 0x2000);
    EXPECT_EQ(r.FirmwareEnd, 0x2400);
    EXPECT_EQ(r.FirmwareLength, 17);
    EXPECT_EQ(firmware::BlockTotal(r.FirmwareStart, r.FirmwareEnd), 2);
    EXPECT_EQ(r.KeyBlock[0], 0x11);
    EXPECT_EQ(r.KeyBlock[5], 0x44);
    // Group 0 with key 11 22, group 1 with key 33 44, groups 2..7 with zero keys.
    const Bytes plain = {0x01, 0x02, 0x21, 0x62, 0x00, 0x00, 0x33, 0xBB, 0x01,
                         0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xAB, 0xCD};
    // Groups are four bytes, each taking its two key bytes twice: 0x10^0x11 = 0x01, 0x30^0x11 =
    // 0x21, 0x40^0x22 = 0x62, then 0x00^0x33 = 0x33 and 0xFF^0x44 = 0xBB.
    EXPECT_EQ(Bytes(r.FirmwareBuffer.begin(), r.FirmwareBuffer.begin() + 18), plain);
    // Two runs of four groups: 32 bytes descrambled, the bytes after them as read.
    EXPECT_EQ(r.FirmwareBuffer[31], 0);
    // The buffer holds the file from offset 0 with the descrambled image written over its start,
    // so position 32 keeps the file's byte and 3378 is the first filler byte.
    EXPECT_EQ(r.FirmwareBuffer[32], f[32]);
    EXPECT_EQ(r.FirmwareBuffer[3378], 0x5A);
}

TEST(FirmwareFile, EmptyImageHasFillerAt3346) {
    const Bytes f = HandFile(0, 0, {});
    ASSERT_EQ(f.size(), 4188u);  // checksum at 4184
    const auto r = Load(f);
    ASSERT_TRUE(r.Valid) << r.Reason;
    EXPECT_EQ(r.FirmwareLength, 0);
    // Nothing descrambled: the buffer holds the file as read.
    EXPECT_EQ(r.FirmwareBuffer[0], 0x80);
    // With nothing stored, the filler starts right at 3346.
    EXPECT_EQ(r.FirmwareBuffer[3346], 0x5A);
}

TEST(FirmwareFile, ChecksumCoverage) {
    const Bytes good = HandFile(17, 32, kImage17);
    struct Case {
        const char* what;
        size_t offset;
        uint8_t delta;
        bool valid;
    };
    // Only bytes 8 and 9 may change without spoiling the checksum; every other case changes the
    // sum by its delta.
    const Case cases[] = {
        {"checksum off by one", 4216, 1, false},      {"byte 8 is not counted", 8, 0x10, true},
        {"byte 9 is not counted", 9, 0x01, true},     {"first filler byte counted", 3378, 1, false},
        {"last filler byte counted", 4215, 1, false}, {"reserved word counted", 36, 1, false},
        {"text field counted", 50, 1, false},         {"image byte counted", 3350, 1, false},
    };
    for (const Case& c : cases) {
        Bytes f = good;
        // No reseal here, so each edit reaches the reader as a checksum mismatch unless the byte
        // is skipped.
        f[c.offset] = static_cast<uint8_t>(f[c.offset] + c.delta);
        const auto r = Load(f);
        EXPECT_EQ(r.Valid, c.valid) << c.what;
        if (!c.valid) {
            EXPECT_NE(r.Reason.find("checksum"), std::string::npos) << c.what;
        }
    }
}

TEST(FirmwareFile, MagicRule) {
    Bytes plain = HandFile(0, 0, {});
    // Resealed so that only the mark rule can fail.
    std::memcpy(plain.data(), "RB2xFmWr", 8);  // not masked
    Seal(plain, 4184);
    const auto r = Load(plain);
    EXPECT_FALSE(r.Valid);
    EXPECT_NE(r.Reason.find("mark"), std::string::npos);

    // A zero byte stays zero: masking it would give 0xD2, not "R".
    Bytes zero = HandFile(0, 0, {});
    zero[0] = 0;
    Seal(zero, 4184);
    EXPECT_FALSE(Load(zero).Valid);
}

TEST(FirmwareFile, HighGroupsTakeZeroKeysAndKeysRepeatEvery1024Groups) {
    // 4100 image bytes: 4112 stored, groups 0..1027.
    Bytes image(4112, 0);
    // Key bytes sit at 4 × group: group 809 reads 106 + 3236 and gives 0x01 ^ 0xF0 = 0xF1; group
    // 810 lies past the 3240-byte key area and gets zero keys.
    image[3236] = 0x01;  // group 809: key bytes 3236/3237 from the file
    image[3240] = 0x02;  // group 810: key bytes 3240/3241, never from the file
    image[4096] = 0x03;  // group 1024: key bytes 0/1 again
    image[4097] = 0x04;
    Bytes f = HandFile(4100, 4112, image, 0x2800);
    f[106 + 3236] = 0xF0;
    f[106 + 3237] = 0x0F;
    Seal(f, 3346 + 4112 + 838);
    const auto r = Load(f);
    ASSERT_TRUE(r.Valid) << r.Reason;
    EXPECT_EQ(r.FirmwareBuffer[3236], 0xF1);
    EXPECT_EQ(r.FirmwareBuffer[3237], 0x0F);
    EXPECT_EQ(r.FirmwareBuffer[3240], 0x02);
    EXPECT_EQ(r.FirmwareBuffer[3241], 0x00);
    EXPECT_EQ(r.FirmwareBuffer[4096], 0x03 ^ 0x11);
    EXPECT_EQ(r.FirmwareBuffer[4097], 0x04 ^ 0x22);
    // Key positions past the file's key area, up to 4095, are all zero.
    for (size_t i = 3240; i < 4096; ++i) ASSERT_EQ(r.KeyBlock[i], 0) << i;
}

TEST(FirmwareFile, MendedRefusals) {
    struct Case {
        const char* what;
        Bytes file;
        bool valid;
        const char* reasonHas;
    };
    Bytes truncated = HandFile(17, 32, kImage17);
    truncated.pop_back();
    Bytes hugeLength = HandFile(0, 0, {});
    // 0xFFFF is given as 65,536 stored bytes, while the file is only padded to 65,536 bytes.
    PutWord(hugeLength, 40, 0xFFFF ^ 0x1234);  // 65,536 stored bytes: beyond any buffer
    hugeLength.resize(65536, 0);
    Bytes shortHeader(20, 0);
    std::memcpy(shortHeader.data(), HandFile(0, 0, {}).data(), 20);
    const Case cases[] = {
        {"checksum beyond the end of the file", truncated, false, "needs a file of 4220 bytes"},
        {"image larger than the buffer", hugeLength, false, "needs a file of"},
        {"header cut short", shortHeader, false, "shorter than its header"},
        {"empty file", {}, false, "mark"},
        {"end below start", HandFile(0, 0, {}, 0x1FFF), false, "end address 0x1FFF"},
        {"end at start", HandFile(0, 0, {}, 0x2000), true, ""},
        {"end 32,768 above start", HandFile(0, 0, {}, 0xA000), true, ""},
        {"end 32,769 above start", HandFile(0, 0, {}, 0xA001), false, "end address 0xA001"},
        {"largest image that fits", HandFile(61344, 61344, {}), true, ""},
    };
    // Cases with an empty reasonHas pass the reason check whatever the reason says, since find("")
    // returns 0.
    for (const Case& c : cases) {
        const auto r = Load(c.file);
        EXPECT_EQ(r.Valid, c.valid) << c.what << ": " << r.Reason;
        EXPECT_NE(r.Reason.find(c.reasonHas), std::string::npos) << c.what << ": " << r.Reason;
    }
}

TEST(FirmwareFile, OversizedFileReadsFirst65536Bytes) {
    Bytes f = HandFile(17, 32, kImage17);
    // Padding past 65,536 marks the file oversized; the 0xEE at position 65535 shows the buffer
    // takes the first 65,536 bytes.
    f.resize(65537, 0xEE);
    auto r = Load(f);
    EXPECT_TRUE(r.Oversized);
    EXPECT_TRUE(r.Valid) << r.Reason;  // the bytes that count all lie in the first 65,536
    EXPECT_EQ(r.FirmwareBuffer[65535], 0xEE);

    // An image that reaches the 65,537th byte does not fit what was read.
    Bytes big = HandFile(61344, 61344, {});
    // Sixteen more stored bytes move the filler and checksum on, to a file of 65548 bytes, which
    // is past what is read.
    big.insert(big.begin() + 3346, 16, 0);
    PutWord(big, 40, 61360 ^ 0x1234);
    r = Load(big);
    EXPECT_TRUE(r.Oversized);
    EXPECT_FALSE(r.Valid);
    EXPECT_NE(r.Reason.find("65536 were read"), std::string::npos) << r.Reason;
}

TEST(FirmwareFile, WriterFileReadsBack) {
    firmware::FirmwareFileParts parts;
    parts.Version = "V3.01-rc";
    parts.End = 0x3000;
    parts.HeaderKey = 0xA55A;
    // Arbitrary but distinct key and image bytes, so a round trip through writer and reader would
    // show a misplaced byte.
    for (size_t i = 0; i < parts.KeyArea.size(); ++i) parts.KeyArea[i] = static_cast<uint8_t>(i * 13 + 5);
    parts.Image.resize(5000);
    for (size_t i = 0; i < parts.Image.size(); ++i) parts.Image[i] = static_cast<uint8_t>(i ^ (i >> 8));
    const Bytes bytes = firmware::BuildFirmwareFile(parts);

    testing_support::TempDir dir;
    const std::string path = dir.folder() + "RombexZOZ.RFW";
    ASSERT_EQ(firmware::SaveFirmwareFile(path, bytes), "");
    const auto r = firmware::LoadFirmwareFile(path);
    ASSERT_TRUE(r.Valid) << r.Reason;
    EXPECT_EQ(r.VersionText(), "V3.01-rc");
    EXPECT_EQ(r.FirmwareEnd, 0x3000);
    EXPECT_EQ(r.FirmwareLength, 5000);
    EXPECT_EQ(Bytes(r.FirmwareBuffer.begin(), r.FirmwareBuffer.begin() + 5000), parts.Image);

    // The writer's file padded to 70000 bytes still reads as valid, since its checksum lies within
    // the first 65,536 bytes.
    Bytes oversized = bytes;
    oversized.resize(70000, 0xEE);
    ASSERT_EQ(firmware::SaveFirmwareFile(path, oversized), "");
    const auto big = firmware::LoadFirmwareFile(path);
    EXPECT_TRUE(big.Oversized);
    EXPECT_TRUE(big.Valid) << big.Reason;

    const auto missing = firmware::LoadFirmwareFile(dir.folder() + "absent.RFW");
    EXPECT_FALSE(missing.Valid);
    EXPECT_NE(missing.Reason.find("cannot open"), std::string::npos) << missing.Reason;
}

TEST(FirmwareFile, UnitNeedsUpgrade) {
    struct Case {
        std::string unit;
        std::string file;
        bool needs;
    };
    // Each row gives the unit's identity text, the file's version and whether an upgrade is due;
    // together they fix where the unit's version is found and that versions compare as unsigned
    // text, not as numbers.
    const Case cases[] = {
        {"Rombex200ZOZ V2.13", "V2.14", true},
        {"Rombex200ZOZ V2.13", "V2.13", false},
        {"Rombex200ZOZ V2.13", "V2.12", false},
        {"Rombex200ZOZ V2.13", "V2.13b", false},  // only the unit's length is compared
        {"Rombex200ZOZ V2.13b", "V2.13", false},
        {"Rombex200ZOZ V2.9", "V2.13", false},  // text order, not number order
        {"Rombex200ZOZ 2.13", "V2.14", false},  // no blank followed by "V"
        {"Rombex200ZOZV2.13", "V2.14", false},
        {"", "V2.14", false},
        {"A VX B V1.0", "V2", false},                       // the first blank-"V" counts
        {std::string("Rombex\0 V1.0", 12), "V2.0", false},  // the text ends at its zero
        {"Rombex V1.0 (build 7)", "V1.1", true},
        {"Rombex V\xE9", "V1", false},  // bytes compare unsigned
    };
    for (const Case& c : cases)
        EXPECT_EQ(firmware::UnitNeedsUpgrade(c.unit, c.file), c.needs) << c.unit << " / " << c.file;
}

}  // namespace
