/*
 * Fixes the bytes shared with the units and the layout of a firmware file. The key table and
 * BlockKeyPair give each block a pair; ScrambleFirmwareBlock and UnscrambleFirmwareBlock turn a
 * block image into sent groups and back; BuildFirmwareFile lays out header fields, key area,
 * scrambled image, 0xFF filler and a trailing 32-bit sum. SmallParts gives every field a value
 * whose stored bytes can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "firmware/BlockKey.h"
#include "firmware/FirmwareBlock.h"
#include "firmware/FirmwareFormat.h"
#include "firmware/FirmwareWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian 16-bit read starting at offset at.
uint16_t Word(const Bytes& f, size_t at) { return static_cast<uint16_t>(f[at] | (f[at + 1] << 8)); }

uint32_t StoredChecksum(const Bytes& f, size_t at) {
    return f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) | (static_cast<uint32_t>(f[at + 3]) << 24);
}

TEST(BlockKey, TableIsFixed) {
    // The units hold the same table: it must never change.
    EXPECT_EQ(firmware::BlockKeyTable[0], 0x35);
    EXPECT_EQ(firmware::BlockKeyTable[1], 0x5F);
    EXPECT_EQ(firmware::BlockKeyTable[255], 0x3E);
    // The sum catches a change to any entry, not only to the three checked above.
    EXPECT_EQ(std::accumulate(firmware::BlockKeyTable.begin(), firmware::BlockKeyTable.end(), 0u), 0x7EFBu);
}

TEST(BlockKey, NeighbouringBlocksSharePairs) {
    const auto b2 = firmware::BlockKeyPair(2);
    const auto b3 = firmware::BlockKeyPair(3);
    EXPECT_EQ(b2.k0, 0x4B);
    EXPECT_EQ(b2.k1, 0x82);
    // Blocks 2 and 3 share a pair, as blocks 0 and 1 share 35 5F.
    EXPECT_EQ(b3.k0, b2.k0);
    EXPECT_EQ(b3.k1, b2.k1);
    EXPECT_EQ(firmware::BlockKeyPair(255).k0, firmware::BlockKeyTable[254]);
}

TEST(FirmwareBlock, ScrambleAndUnscrambleAreByteExact) {
    Bytes image(firmware::kBlockImageBytes, 0);
    image[0] = 0x11;
    image[1] = 0x22;
    image[2] = 0x33;
    image[3] = 0x44;  // no storage in the unit: not sent
    Bytes data(firmware::kBlockImageBytes);
    // Worked: 0x11^0x4B=0x5A, 0x22^0x82=0xA0, 0x33^0x4B=0x78, then the bare 0x82; an all-zero
    // group becomes 4B 82 4B 82.
    firmware::ScrambleFirmwareBlock(image.data(), 3, data.data());
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 8), (Bytes{0x5A, 0xA0, 0x78, 0x82, 0x4B, 0x82, 0x4B, 0x82}));

    Bytes back(firmware::kBlockImageBytes, 0xEE);
    ASSERT_TRUE(firmware::UnscrambleFirmwareBlock(data.data(), 3, back.data()));
    // The unsent fourth byte comes back as 0, overwriting the 0xEE fill.
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 4), (Bytes{0x11, 0x22, 0x33, 0x00}));
    // Block 4 has another pair: its fourth bytes do not match.
    EXPECT_FALSE(firmware::UnscrambleFirmwareBlock(data.data(), 4, back.data()));
}

firmware::FirmwareFileParts SmallParts(size_t imageBytes) {
    firmware::FirmwareFileParts parts;
    parts.Version = "V2.14";
    parts.End = 0x2400;
    parts.HeaderKey = 0x1234;
    // Key byte i is i*7+1: byte 0 is 1, byte 1 is 8, byte 4 is 29, byte 5 is 36.
    for (size_t i = 0; i < parts.KeyArea.size(); ++i) parts.KeyArea[i] = static_cast<uint8_t>(i * 7 + 1);
    parts.Image.resize(imageBytes);
    for (size_t i = 0; i < imageBytes; ++i) parts.Image[i] = static_cast<uint8_t>(0xA0 + i);
    return parts;
}

TEST(FirmwareWriter, LayoutIsByteExact) {
    const Bytes f = firmware::BuildFirmwareFile(SmallParts(17));
    // Length 17 stores two runs of four groups: 32 image bytes.
    ASSERT_EQ(f.size(), 4220u);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 8), (Bytes{0x80, 0x90, 0xE0, 0xAA, 0x94, 0xBF, 0x85, 0xA0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[10])), "V2.14");
    // The header key is stored as it is; the end address and the image length are stored XORed
    // with it.
    EXPECT_EQ(Word(f, 32), 0x1234);
    EXPECT_EQ(Word(f, 34) ^ 0x1234, 0x2400);
    EXPECT_EQ(Word(f, 40) ^ 0x1234, 17);
    // Key area bytes 0 and 1 (values 1 and 8) show up at offsets 106 and 107.
    EXPECT_EQ(f[106], 1);
    EXPECT_EQ(f[107], 8);
    // Group 0 takes key bytes 0 and 1, group 1 key bytes 4 and 5.
    EXPECT_EQ(f[3346], 0xA0 ^ 1);
    EXPECT_EQ(f[3347], 0xA1 ^ 8);
    EXPECT_EQ(f[3348], 0xA2 ^ 1);
    EXPECT_EQ(f[3349], 0xA3 ^ 8);
    EXPECT_EQ(f[3350], 0xA4 ^ 29);
    EXPECT_EQ(f[3351], 0xA5 ^ 36);
    // Image index 17 is byte 1 of group 4, so it takes key byte 4*4+1 = 17, whose value is 17*7+1
    // = 120; the padding is zero, so the stored byte is the key byte itself.
    EXPECT_EQ(f[3346 + 17], 17 * 7 + 1);  // a padding byte of group 4, scrambled too
    EXPECT_EQ(f[3378], 0xFF);             // filler starts right after the 32 image bytes

    // The sum covers every byte before the checksum except offsets 8 and 9.
    uint32_t sum = 0;
    for (size_t i = 0; i < 4216; ++i)
        if (i != 8 && i != 9) sum += f[i];
    EXPECT_EQ(StoredChecksum(f, 4216), sum);
}

TEST(FirmwareWriter, EmptyImageAndLimits) {
    const Bytes f = firmware::BuildFirmwareFile(SmallParts(0));
    ASSERT_EQ(f.size(), 4188u);  // filler at 3346, checksum at 4184
    EXPECT_EQ(f[3346], 0xFF);
    EXPECT_EQ(Word(f, 40) ^ 0x1234, 0);

    auto tooLong = SmallParts(0);
    // A version of 23 characters is refused.
    tooLong.Version = std::string(23, 'V');
    EXPECT_THROW(firmware::BuildFirmwareFile(tooLong), std::invalid_argument);
    // The whole file must fit 65,536 bytes: 4,188 bytes besides the image.
    EXPECT_NO_THROW(firmware::BuildFirmwareFile(SmallParts(61344)));
    // 61344 is a multiple of 16 and gives 4188 + 61344 = 65532 bytes; 61345 is padded to 61360,
    // giving 65548, past the limit.
    EXPECT_THROW(firmware::BuildFirmwareFile(SmallParts(61345)), std::invalid_argument);
}

}  // namespace
