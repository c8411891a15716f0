// The chip parameter header and the programming configuration block, byte
// by byte.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "FormWithPorts.h"
#include "protocol/ConfigRecords.h"
#include "protocol/Frame.h"
#include "support/RecordFixture.h"

namespace {

using testing_support::CountingBytes;
using testing_support::EveryFieldDistinct;
using testing_support::FormWithPorts;
using testing_support::RecordFixture;
using Block = std::array<uint8_t, protocol::kConfigBlockSize>;

// Reads width bytes from offset as a little-endian number. The loop walks from the highest byte
// down and shifts the earlier ones up, so bytes 5A 57 4C 50 at offset 0 give 0x504C575A. A width
// above 8 would shift the first bytes out of the 64-bit result.
uint64_t LittleEndian(const Block& b, size_t offset, size_t width) {
    uint64_t v = 0;
    for (size_t i = width; i-- > 0;) v = v << 8 | b[offset + i];
    return v;
}

// The channel counts from 1, so SerialStart.at(channel - 1) throws std::out_of_range for channel 0
// or for a channel past the fixture's list. The block starts zeroed, so any byte the builder skips
// reads as 0.
Block Build(const RecordFixture& f, int channel, const protocol::RandomByteSource& random) {
    Block b{};
    protocol::BuildConfigBlock(f.Source(), f.SerialStart.at(channel - 1), random, b);
    return b;
}

// EveryFieldDistinct gives the fields values unlike one another, so a field at a wrong offset or
// width fails instead of matching by chance. CountingBytes(0x10) hands out 0x10, 0x11, ... in draw
// order: offsets 10, 14 and 15 take 0x10, 0x11 and 0x12, which is why the run at 304 starts at
// 0x13.
TEST(ConfigBlock, EveryFieldAtItsOffset) {
    const RecordFixture f = EveryFieldDistinct();
    const Block b = Build(f, 3, CountingBytes(0x10));

    struct Field {
        size_t offset, width;
        uint64_t value;
        const char* what;
    };
    // Random bytes are drawn in order: header bytes 6, 10, 11, then 304..507.
    const Field fields[] = {
        {0, 4, 0x504C575A, "magic ZWLP"},
        {4, 2, 0, "header: zero"},
        {6, 1, 2, "BslBaudIndex"},
        {7, 1, 0x1C, "DeviceTag"},
        {8, 1, 0x42, "ChipCode"},
        {9, 1, 0x85, "TypeIndex"},
        {10, 1, 0x10, "random"},
        {11, 1, 0x0F, "AutoDetect"},
        {12, 2, 0, "zero"},
        {14, 2, 0x1211, "two random bytes"},
        {16, 4, 0, "zero"},
        {20, 4, 0x300000, "Flash size in bytes"},
        {24, 2, 3072, "FlashSizeKB"},
        {26, 2, 0xFFFF, "SpareWordA"},
        {28, 2, 0x1234, "SpareWordB"},
        {30, 2, 0x0210, "DataSize"},
        {32, 1, 0, "zero"},
        {33, 1, 1, "one"},
        {34, 2, 0xC3E1, "DataStart low 16 bits"},
        {36, 1, 0x7E, "LinkFlags"},
        {37, 1, 0x99, "ChipFlags"},
        {38, 1, 0xB6, "OutputFlags"},
        {39, 1, 0x42, "ChipMarker"},
        {40, 1, 0x01, "BlankFlags"},
        {41, 1, 0xA0, "MemClassFlags"},
        {42, 4, 0x08000000, "FlashStart"},
        {46, 1, 200, "PowerOnDelay"},
        {47, 1, 1, "PowerOffDelay"},
        {48, 2, 0x0110, "ChipInDelay"},
        {50, 2, 0x0242, "ChipOutDelay"},
        {52, 2, 0x29B1, "FlashCrc"},
        {54, 2, 0xBEEF, "FlashSum"},
        {56, 2, 0x1357, "DataCrc"},
        {58, 2, 0x2468, "DataSum"},
        {60, 2, 0xF708, "OptionSumInv"},
        {62, 2, 0x08F7, "OptionSum"},
        {64, 1, 4, "ChipVariant"},
        {65, 1, 0x83, "ProtectByte"},
        {66, 2, 0x00C8, "RunTime"},
        {68, 1, 0x0F, "SerialOn"},
        {69, 1, 4, "SerialWidth"},
        {70, 2, 0x0102, "SerialStep"},
        {72, 4, 0x08001FF0, "SerialAddress"},
        {76, 4, 0x33333333, "SerialStart3"},
        {80, 2, 0xBEEF, "FlashSum"},
        {82, 2, 0, "zero"},
        {84, 1, 0x0F, "LimitOn"},
        {85, 1, 0, "zero"},
        {86, 4, 999999999, "ProductionLimit"},
        {240, 8, 0x3036344632334348, "chip name HC32F460"},
        {248, 4, 0x4154454B, "chip name KETA"},
        {252, 4, 0, "chip name padding"},
        {256, 8, 0x7865682EACC6BED0, "product GBK 芯片.hex"},
        {264, 8, 0, "product padding"},
        {296, 8, 0, "product padding"},
    };
    // Each row is read little-endian at its offset and width, and the streamed name tells which
    // row failed. FlashSum is expected twice, at 54 and at 80.
    for (const Field& field : fields) EXPECT_EQ(LittleEndian(b, field.offset, field.width), field.value) << field.what;

    // Runs of bytes.
    for (size_t i = 90; i < 112; ++i) EXPECT_EQ(b[i], 0) << i;
    // The 128 option bytes follow 3 * i + 1 cut to 8 bits, so they wrap: i = 100 gives 301 & 0xFF
    // = 0x2D.
    for (size_t i = 0; i < 128; ++i) EXPECT_EQ(b[112 + i], static_cast<uint8_t>(3 * i + 1)) << "option " << i;
    for (size_t i = 272; i < 304; ++i) EXPECT_EQ(b[i], 0) << i;
    // The 204 random bytes counting from 0x13 end at 0x13 + 203 = 0xDE at offset 507, so the count
    // never wraps here.
    for (size_t i = 304; i < 508; ++i) EXPECT_EQ(b[i], static_cast<uint8_t>(0x13 + i - 304)) << "random " << i;

    // Bytes 508..509 hold FrameChecksum of the data ahead of them. Bytes 510..511 hold the low 16
    // bits of a plain sum over 0..509, which includes that checksum word, so the checksum has to
    // be written before the sum.
    EXPECT_EQ(LittleEndian(b, 508, 2), protocol::FrameChecksum(b.data(), 0, 507));
    uint32_t sum = 0;
    for (size_t i = 0; i < 510; ++i) sum += b[i];
    EXPECT_EQ(LittleEndian(b, 510, 2), sum & 0xFFFF);
}

// Built alone from the same fixture with a fresh CountingBytes(0x10), the header must equal the
// kChipHeaderSize bytes at kHeader in the block. Both sources start at 0x10, so even the header's
// random bytes agree.
TEST(ConfigBlock, HeaderAloneMatchesTheHeaderInsideTheBlock) {
    const RecordFixture f = EveryFieldDistinct();
    const Block b = Build(f, 1, CountingBytes(0x10));
    std::array<uint8_t, protocol::kChipHeaderSize> header{};
    protocol::WriteChipHeader(f.Source(), CountingBytes(0x10), header);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), b.begin() + records::config_block::kHeader));
}

// An empty text is written as "?". A longer text is cut to its field, 16 bytes for the chip and 48
// for the product, with no room kept for a terminating zero. Non-ASCII product text is stored as
// the encoded bytes shown, not as its UTF-8 bytes.
TEST(ConfigBlock, TextFields) {
    struct Case {
        std::string chip, product;
        std::string chipField, productField;  // the field's bytes up to its zeros
    };
    const Case cases[] = {
        {"", "", "?", "?"},
        {"HC32F460KETA-LQFP64", std::string(60, 'p'), "HC32F460KETA-LQF", std::string(48, 'p')},
        {"HC32L110B4PA", "固件.s19", "HC32L110B4PA", "\xB9\xCC\xBC\xFE.s19"},
    };
    for (const Case& c : cases) {
        RecordFixture f;
        f.Texts = {c.chip, c.product};
        const Block b = Build(f, 1, protocol::MakeRandomByteSource());
        std::string chip(b.begin() + 240, b.begin() + 256), product(b.begin() + 256, b.begin() + 304);
        // Each field is its text followed by zeros up to the field width. The 16-character chip
        // name fills the width and leaves no zero.
        EXPECT_EQ(chip, c.chipField + std::string(16 - c.chipField.size(), '\0')) << c.chip;
        EXPECT_EQ(product, c.productField + std::string(48 - c.productField.size(), '\0')) << c.product;
    }
}

TEST(ConfigBlock, ChannelsDifferInTheirSerialStartAndRandomBytesOnly) {
    RecordFixture f;
    f.SerialStart = {0x100, 0x200, 0x300, 0x400};
    // One source serves both builds, so the second block draws new bytes instead of repeating the
    // first.
    const protocol::RandomByteSource random = protocol::MakeRandomByteSource();
    const Block one = Build(f, 1, random);
    const Block three = Build(f, 3, random);
    EXPECT_EQ(LittleEndian(one, 76, 4), 0x100u);
    EXPECT_EQ(LittleEndian(three, 76, 4), 0x300u);
    std::set<size_t> allowed = {10, 14, 15};
    for (size_t i = 76; i < 80; ++i) allowed.insert(i);
    for (size_t i = 304; i < 512; ++i) allowed.insert(i);
    size_t randomDiffs = 0;
    for (size_t i = 0; i < one.size(); ++i) {
        if (one[i] == three[i]) continue;
        EXPECT_TRUE(allowed.count(i)) << "offset " << i;
        if (i >= 304 && i < 508) ++randomDiffs;
    }
    // Two independent draws from 255 values match about once in 255, so about 203 of the 204
    // random bytes should differ. A floor of 100 leaves wide room.
    EXPECT_GT(randomDiffs, 100u);  // fresh bytes for every block
    for (const Block* b : {&one, &three}) {
        for (size_t i = 304; i < 508; ++i) EXPECT_LE((*b)[i], 254);
        EXPECT_EQ(LittleEndian(*b, 508, 2), protocol::FrameChecksum(b->data(), 0, 507));
    }
}

// A download gives the units interleaved numbering: channel k's unit
// starts at first + (k - 1) x step and steps by 4 x step (bytes 70..79:
// step, address, start). Only these bytes differ from the plain block.
TEST(ConfigBlock, ADownloadInterleavesTheUnitsOwnNumbering) {
    // Channel 3's start is 0x11111111 + 2 x 0x0102 = 0x11111315 (bytes 15 13 11 11), and channel
    // 4's is 0x11111111 + 3 x 0x0102 = 0x11111417. The step sent is 4 x 0x0102 = 0x0408 (bytes 08
    // 04), and the address 0x08001FF0 is unchanged.
    RecordFixture f = EveryFieldDistinct();
    f.Config.SerialFirst = 0x11111111;  // step 0x0102
    const struct {
        int channel;
        std::array<uint8_t, 10> bytes;
    } cases[] = {
        {1, {0x08, 0x04, 0xF0, 0x1F, 0x00, 0x08, 0x11, 0x11, 0x11, 0x11}},
        {3, {0x08, 0x04, 0xF0, 0x1F, 0x00, 0x08, 0x15, 0x13, 0x11, 0x11}},
        {4, {0x08, 0x04, 0xF0, 0x1F, 0x00, 0x08, 0x17, 0x14, 0x11, 0x11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        Block sent{}, plain{};
        protocol::BuildDownloadBlock(f.Source(), c.channel, CountingBytes(0x10), sent);
        // The second argument is a serial start, here 0, not a channel. Only bytes outside 70..79
        // are compared, so that start does not matter, and 508..511 are left out because they
        // depend on the changed bytes.
        protocol::BuildConfigBlock(f.Source(), 0, CountingBytes(0x10), plain);
        EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), sent.begin() + 70));
        for (size_t i = 0; i < 508; ++i)
            if (i < 70 || i >= 80) EXPECT_EQ(sent[i], plain[i]) << i;
    }
    // The start is first + (channel - 1) x step in 32 bits, so 0xFFFFFFFF + 0x3FFF wraps to
    // 0x3FFE. A unit step of 4 x 0x3FFF = 0xFFFC fits 16 bits, while 4 x 0x4000 = 0x10000 does
    // not, so that case yields no numbering.
    EXPECT_EQ(protocol::UnitSerialNumbering(0xFFFFFFFF, 0x3FFF, 2)->Start, 0x3FFEu);  // wraps as the unit counts
    EXPECT_EQ(protocol::UnitSerialNumbering(0, 0x3FFF, 4)->Step, 0xFFFC);
    EXPECT_FALSE(protocol::UnitSerialNumbering(0, 0x4000, 1));
}

// ChipCode 0x30 with ProtectByte 1 makes CollectConfig write the level-one option bytes, which the
// block carries from offset 112. Options 0..3 read as 0xDC559893, and options 16..27 land at
// 128..139 as 0xFF. Option 28, at offset 140, keeps the zero that the buffer was filled with.
TEST(ConfigBlock, HC32F46xLevelOneOptionBytes) {
    FormWithPorts f;
    auto& m = *f.form;
    std::fill(m.State.Buffers.Option.begin(), m.State.Buffers.Option.end(), 0x00);
    m.State.Config.ChipCode = 0x30;
    m.State.Config.ProtectByte = 1;
    m.CollectConfig();
    Block b{};
    protocol::BuildConfigBlock(m.Records(), m.Channel(protocol::ChannelNumber(2)).SerialStart, m.RandomByte, b);
    EXPECT_EQ(LittleEndian(b, 112, 4), 0xDC559893u);
    for (size_t i = 128; i < 140; ++i) EXPECT_EQ(b[i], 0xFF) << i;
    EXPECT_EQ(b[140], 0x00);
}

TEST(RandomBytes, UniformOverZeroTo254) {
    auto source = protocol::MakeRandomByteSource();
    std::array<int, 256> seen{};
    // 50000 draws over 255 values average about 196 each, so a floor of 100 allows for chance but
    // catches a missing or rare value. The value 255 must never appear.
    for (int i = 0; i < 50000; ++i) ++seen[source()];
    EXPECT_EQ(seen[255], 0);
    for (int v = 0; v < 255; ++v) EXPECT_GT(seen[v], 100) << v;
}

}  // namespace
