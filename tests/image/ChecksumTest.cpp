/*
 * Checks the image checksums: CRC-16/CCITT-FALSE, a 16-bit byte sum and its two's complement, on
 * plain vectors and on the flash and data buffers of an image. The library checksums take
 * inclusive index ranges clipped to the buffer, and the flash checksums take addresses that count
 * from FlashStart and are clipped to the flash image. The data checksums cover DataSize bytes, and
 * the text helpers format hex values and the status panel texts.
 */
#include "image/Checksum.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using image::ImageBuffers;
using image::ImageState;

// Turns text into its bytes so checksum inputs can be written as strings.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Crc16CcittFalse, KnownVectors) {
    std::vector<uint8_t> counting(256);
    for (int i = 0; i < 256; ++i) counting[i] = static_cast<uint8_t>(i);
    const struct {
        std::vector<uint8_t> data;
        uint16_t crc;
    } cases[] = {
        {Bytes("123456789"), 0x29B1},
        {Bytes("A"), 0xB915},
        {{}, 0xFFFF},
        {{0x00}, 0xE1F0},
        {counting, 0x3FBD},
        {std::vector<uint8_t>(image::kFlashImageSize, 0xFF), 0x1DA3},
    };
    // Each case's byte count is printed on failure to tell the cases apart.
    for (const auto& c : cases) EXPECT_EQ(image::Crc16CcittFalse(c.data), c.crc) << c.data.size() << " bytes";
}

// With 258 bytes of 0xFF the sum is 65790, or 0x100FE, which keeps 0x00FE in 16 bits; its
// complement is 0x10000 - 0xFE = 0xFF02.
TEST(ByteSum16, PlainSumAndItsComplement) {
    const struct {
        std::vector<uint8_t> data;
        uint16_t sum;
        uint16_t complement;
    } cases[] = {
        {std::vector<uint8_t>(100, 0), 0x0000, 0x0000},    {{0x01}, 0x0001, 0xFFFF}, {{0xFF, 0x02}, 0x0101, 0xFEFF},
        {std::vector<uint8_t>(257, 0xFF), 0xFFFF, 0x0001},  // 257 * 255 = 0xFFFF
        {std::vector<uint8_t>(258, 0xFF), 0x00FE, 0xFF02},  // wraps past 16 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(image::ByteSum16(c.data), c.sum);
        EXPECT_EQ(image::TwosComplement(image::ByteSum16(c.data)), c.complement);
    }
}

TEST(LibraryChecksums, RangesAreInclusiveAndClippedToTheBuffer) {
    const std::vector<uint8_t> buffer = Bytes("xx123456789yy");
    // Indexes 2 to 10 inclusive are exactly "123456789".
    EXPECT_EQ(image::GetBrelkoCheckSum(buffer, 2, 10), 0x29B1);
    EXPECT_EQ(image::GetBinaryCheckSum(buffer, 0, 0), 'x');
    // Ranges reaching outside read only what lies inside.
    EXPECT_EQ(image::GetBinaryCheckSum(buffer, -5, 0), 'x');
    EXPECT_EQ(image::GetBinaryCheckSum(buffer, 12, 1000), 'y');
    EXPECT_EQ(image::GetBinaryCheckSum(buffer, 13, 1000), 0);
    // A reversed range is empty.
    EXPECT_EQ(image::GetBrelkoCheckSum(buffer, 5, 4), 0xFFFF);
    EXPECT_EQ(image::GetBinaryCheckSum(buffer, 5, 4), 0);
}

// The buffers are held on the heap because the flash image alone is 4 MB.
struct Image {
    std::unique_ptr<ImageBuffers> buffers = std::make_unique<ImageBuffers>();
    ImageState state;
};

TEST(FlashChecksums, AddressesCountFromFlashStart) {
    Image im;
    im.state.FlashStart = 0x08000000;
    const std::string text = "123456789";
    std::copy(text.begin(), text.end(), im.buffers->Flash.begin() + 0x100);
    // With FlashStart 0x08000000, these addresses read indexes 0x100 to 0x108.
    image::UpdateFlashChecksums(*im.buffers, im.state, 0x08000100, 0x08000108);
    EXPECT_EQ(im.state.FlashCrc, 0x29B1);
    EXPECT_EQ(im.state.FlashSum, image::TwosComplement(0x01DD));  // '1'..'9' sum to 477
    EXPECT_EQ(image::FlashRangeChecksum(*im.buffers, im.state, 0x08000100, 0x08000108), im.state.FlashSum);
}

TEST(FlashChecksums, RangesOutsideTheImageReadOnlyTheImage) {
    Image im;
    im.state.FlashStart = 0x1000;
    im.buffers->Flash[0] = 0x01;
    im.buffers->Flash[image::kFlashImageSize - 1] = 0x02;
    // Starts below FlashStart: only index 0 counts.
    image::UpdateFlashChecksums(*im.buffers, im.state, 0, 0x1000);
    // Only index 0, holding 0x01, is summed, so the complement is 0xFFFF.
    EXPECT_EQ(im.state.FlashSum, 0xFFFF);
    // Runs past the 4 MB image: only its last byte counts.
    image::UpdateFlashChecksums(*im.buffers, im.state, 0x1000 + image::kFlashImageSize - 1, 0xFFFFFFFF);
    // Only the last byte, 0x02, is summed, giving 0xFFFE.
    EXPECT_EQ(im.state.FlashSum, 0xFFFE);
    // Entirely outside, or reversed: nothing is read.
    image::UpdateFlashChecksums(*im.buffers, im.state, 0x1000 + image::kFlashImageSize, 0xFFFFFFFF);
    EXPECT_EQ(im.state.FlashCrc, 0xFFFF);
    EXPECT_EQ(im.state.FlashSum, 0x0000);
    image::UpdateFlashChecksums(*im.buffers, im.state, 0x2000, 0x1FFF);
    EXPECT_EQ(im.state.FlashSum, 0x0000);
}

TEST(DataChecksums, CoverDataSizeBytesAndNeverMoreThanTheBuffer) {
    Image im;
    for (auto& b : im.buffers->Data) b = 0x01;
    const struct {
        uint16_t dataSize;
        uint16_t sum;
    } cases[] = {{0, 0x0000}, {1, 0xFFFF}, {256, 0xFF00}, {4096, 0xF000}, {0xFFFF, 0xF000}};
    for (const auto& c : cases) {
        im.state.DataSize = c.dataSize;
        image::UpdateDataChecksums(*im.buffers, im.state);
        EXPECT_EQ(im.state.DataSum, c.sum) << c.dataSize;
        const size_t n = std::min<size_t>(c.dataSize, image::kDataBufferSize);
        EXPECT_EQ(im.state.DataCrc, image::Crc16CcittFalse(std::span(im.buffers->Data).first(n))) << c.dataSize;
    }
}

TEST(ChecksumTexts, AtLeastFourDigitsAndTheStatusPanels) {
    EXPECT_EQ(image::Hex4(0x00AB), "0x00AB");
    // Hex4 pads to at least four digits but never cuts a longer value short.
    EXPECT_EQ(image::Hex4(0x8000000), "0x8000000");
    EXPECT_EQ(image::Hex8(0xFFFF), "0x0000FFFF");
    EXPECT_EQ(image::FileChecksumPanelText(0x1A2B), "文件校验和：0x1A2B");
    EXPECT_EQ(image::ChipChecksumPanelText(0), "芯片校验和：0x0000");
}

}  // namespace
