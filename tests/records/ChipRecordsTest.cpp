// The chip parameter header and the programming configuration block: every
// field at its offset and width, byte for byte, and back again.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "records/ChipHeader.h"
#include "records/ConfigBlock.h"
#include "records/PacketCheck.h"

namespace {

using records::ChipParameters;
using records::ConfigBlock;
using Block = std::array<uint8_t, records::kConfigBlockSize>;
using Header = std::array<uint8_t, records::kChipHeaderSize>;

// One entry of a layout table: byte offset, width in bytes, the test value, and a label.
struct Field {
    size_t offset;
    size_t width;
    uint32_t value;
    const char* what;
};

// The header's layout with a distinct value in every field: offset, width and
// what the field holds.
const Field kHeaderFields[] = {
    {2, 1, 0x02, "BslBaudIndex"},      {3, 1, 0x1C, "DeviceTag"},       {4, 1, 0x42, "ChipCode"},
    {5, 1, 0x85, "TypeIndex"},         {6, 1, 0xA1, "random byte"},     {7, 1, 0x0F, "AutoDetect"},
    {10, 1, 0xA2, "random pair"},      {11, 1, 0xA3, "random pair"},    {16, 4, 0x00300000, "Flash bytes"},
    {20, 2, 0x0C00, "FlashSizeKB"},    {22, 2, 0xFFFF, "SpareWordA"},   {24, 2, 0x1234, "SpareWordB"},
    {26, 2, 0x0210, "DataSize"},       {29, 1, 0x01, "always 1"},       {30, 2, 0xC3E1, "DataStart low"},
    {32, 1, 0x7E, "LinkFlags"},        {33, 1, 0x99, "ChipFlags"},      {34, 1, 0xB6, "OutputFlags"},
    {35, 1, 0x42, "ChipMarker"},       {36, 1, 0x01, "BlankFlags"},     {37, 1, 0xA0, "MemClassFlags"},
    {38, 4, 0x08000000, "FlashStart"}, {42, 1, 0xC8, "PowerOnDelay"},   {43, 1, 0x01, "PowerOffDelay"},
    {44, 2, 0x0110, "ChipInDelay"},    {46, 2, 0x0242, "ChipOutDelay"}, {48, 2, 0x29B1, "FlashCrc"},
    {50, 2, 0xBEEF, "FlashSum"},       {52, 2, 0x1357, "DataCrc"},      {54, 2, 0x2468, "DataSum"},
    {56, 2, 0xF708, "OptionSumInv"},   {58, 2, 0x08F7, "OptionSum"},    {60, 1, 0x04, "ChipVariant"},
    {61, 1, 0x83, "ProtectByte"},      {62, 2, 0x00C8, "RunTime"},
};

// Builds parameters whose values match kHeaderFields one for one. The three Filler bytes go to
// offsets 6, 10 and 11, and each field has its own value, so swapping any two fields changes the
// encoded bytes.
ChipParameters HeaderFieldsChip() {
    ChipParameters c;
    c.BslBaudIndex = 0x02;
    c.DeviceTag = 0x1C;
    c.ChipCode = 0x42;
    c.TypeIndex = 0x85;
    c.Filler = {0xA1, 0xA2, 0xA3};
    c.AutoDetect = 0x0F;
    c.FlashBytes = 0x00300000;
    c.FlashSizeKB = 0x0C00;
    c.SpareWordA = 0xFFFF;
    c.SpareWordB = 0x1234;
    c.DataSize = 0x0210;
    c.DataStartLow = 0xC3E1;
    c.LinkFlags = 0x7E;
    c.ChipFlags = 0x99;
    c.OutputFlags = 0xB6;
    c.ChipMarker = 0x42;
    c.BlankFlags = 0x01;
    c.MemClassFlags = 0xA0;
    c.FlashStart = 0x08000000;
    c.PowerOnDelay = 0xC8;
    c.PowerOffDelay = 0x01;
    c.ChipInDelay = 0x0110;
    c.ChipOutDelay = 0x0242;
    c.FlashCrc = 0x29B1;
    c.FlashSum = 0xBEEF;
    c.DataCrc = 0x1357;
    c.DataSum = 0x2468;
    c.OptionSumInv = 0xF708;
    c.OptionSum = 0x08F7;
    c.ChipVariant = 0x04;
    c.ProtectByte = 0x83;
    c.RunTime = 0x00C8;
    return c;
}

// The bytes a table describes, little-endian, everything else 0.
template <size_t N>
void Lay(std::array<uint8_t, N>& bytes, size_t base, std::span<const Field> fields) {
    // Writes each field low byte first: 0x0C00 at offset 20 becomes 0x00 at 20 and 0x0C at 21. The
    // base shifts a whole table, as when the header sits inside the config block.
    for (const Field& f : fields)
        for (size_t i = 0; i < f.width; ++i) bytes[base + f.offset + i] = static_cast<uint8_t>(f.value >> (8 * i));
}

TEST(ChipHeader, EveryFieldAtItsOffsetAndBack) {
    Header expected{};
    Lay(expected, 0, kHeaderFields);
    const ChipParameters chip = HeaderFieldsChip();

    Header header;
    header.fill(0xEE);  // every byte is written
    records::EncodeChipHeader(chip, header);
    // Bytes missing from the table (0, 1, 8, 9, 12..15 and 28) must come out 0, and the offset in
    // the message points to the field that is misplaced.
    for (size_t i = 0; i < header.size(); ++i) EXPECT_EQ(header[i], expected[i]) << "offset " << i;
    // Decode must give back the same parameters, so encode and decode agree on every field.
    EXPECT_EQ(records::DecodeChipHeader(header), chip);
}

TEST(ChipHeader, DecodeReadsEveryNamedByteOfAnyHeader) {
    // A header of arbitrary bytes: what decode gives encodes to the same bytes
    // wherever a field lies (the constant bytes come out as 0 and 1).
    Header any{};
    // i * 37 + 11 gives neighbouring bytes different values (11, 48, 85 at offsets 0..2), so a
    // field read from the wrong offset shows up.
    for (size_t i = 0; i < any.size(); ++i) any[i] = static_cast<uint8_t>(i * 37 + 11);
    Header again{};
    records::EncodeChipHeader(records::DecodeChipHeader(any), again);
    std::array<bool, records::kChipHeaderSize> named{};
    for (const Field& f : kHeaderFields)
        for (size_t i = 0; i < f.width; ++i) named[f.offset + i] = f.offset != 29;
    for (size_t i = 0; i < any.size(); ++i) {
        if (named[i])
            EXPECT_EQ(again[i], any[i]) << "offset " << i;
        else
            EXPECT_EQ(again[i], i == 29 ? 1 : 0) << "offset " << i;
    }
}

// The block beyond its header.
const Field kBlockFields[] = {
    {0, 4, 0x504C575A, "magic ZWLP"},
    {68, 1, 0x0F, "SerialOn"},
    {69, 1, 0x04, "SerialWidth"},
    {70, 2, 0x0102, "SerialStep"},
    {72, 4, 0x08001FF0, "SerialAddress"},
    {76, 4, 0x33333333, "SerialStart"},
    {80, 2, 0xBEEF, "FlashSum"},
    {84, 1, 0x0F, "LimitOn"},
    {86, 4, 999999999, "ProductionLimit"},
    {240, 4, 0x32334348, "chip name"},
    {244, 4, 0x34363446, "chip name"},
    {248, 1, 'K', "chip name"},
    {256, 4, 0xACC6BED0, "product GBK 芯片"},
    {260, 4, 0x7865682E, "product .hex"},
};

// The header values are nested as Chip, and the block fields match kBlockFields; option bytes 3i +
// 1 and filler 0x13 + i give each byte a distinct value that can be checked.
ConfigBlock BlockFieldsConfig() {
    ConfigBlock c;
    c.Chip = HeaderFieldsChip();
    c.SerialOn = 0x0F;
    c.SerialWidth = 4;
    c.SerialStep = 0x0102;
    c.SerialAddress = 0x08001FF0;
    c.SerialStart = 0x33333333;
    c.FlashSum = 0xBEEF;
    c.LimitOn = 0x0F;
    c.ProductionLimit = 999999999;
    for (size_t i = 0; i < c.OptionBytes.size(); ++i) c.OptionBytes[i] = static_cast<uint8_t>(3 * i + 1);
    c.ChipName = "HC32F464K";
    c.ProductText = "芯片.hex";
    for (size_t i = 0; i < c.Filler.size(); ++i) c.Filler[i] = static_cast<uint8_t>(0x13 + i);
    return c;
}

TEST(ConfigBlock, EveryFieldAtItsOffsetSealedAndBack) {
    Block expected{};
    Lay(expected, records::config_block::kHeader, kHeaderFields);
    Lay(expected, 0, kBlockFields);
    // The option bytes fill offsets 112..239 and the filler fills 304..507, matching the loops in
    // BlockFieldsConfig.
    for (size_t i = 0; i < 128; ++i) expected[112 + i] = static_cast<uint8_t>(3 * i + 1);
    for (size_t i = 304; i < 508; ++i) expected[i] = static_cast<uint8_t>(0x13 + i - 304);
    // The seal depends on order. First the frame checksum over bytes 0 through 507 is stored at
    // 508..509, low byte first. Then a plain byte sum over 0..509, which includes that checksum,
    // is stored at 510..511. Swapping the two steps would change the sum.
    const uint16_t check = records::FrameChecksum(expected.data(), 0, 507);
    expected[508] = static_cast<uint8_t>(check);
    expected[509] = static_cast<uint8_t>(check >> 8);
    unsigned sum = 0;
    for (size_t i = 0; i < 510; ++i) sum += expected[i];
    expected[510] = static_cast<uint8_t>(sum);
    expected[511] = static_cast<uint8_t>(sum >> 8);

    const ConfigBlock config = BlockFieldsConfig();
    Block block;
    block.fill(0xEE);
    records::EncodeConfigBlock(config, block);
    for (size_t i = 0; i < block.size(); ++i) EXPECT_EQ(block[i], expected[i]) << "offset " << i;
    EXPECT_EQ(records::DecodeConfigBlock(block), config);
}

TEST(ConfigBlock, TextFields) {
    struct Case {
        std::string text;
        std::string chipField, productField;  // the fields' bytes up to their zeros
        std::string chipRead, productRead;    // what decode gives back
    };
    // An empty text is stored and read back as "?", and a longer text is cut to the field's width.
    // The padding checks below require every byte after the text to be zero.
    const Case cases[] = {
        {"", "?", "?", "?", "?"},
        {std::string(60, 'p'), std::string(16, 'p'), std::string(48, 'p'), std::string(16, 'p'), std::string(48, 'p')},
        {"固件.s19", "\xB9\xCC\xBC\xFE.s19", "\xB9\xCC\xBC\xFE.s19", "固件.s19", "固件.s19"},
        // Cut inside a double-byte character: the block keeps the lead byte,
        // decode drops it.
        {"HC32F460KETA-LQ量", "HC32F460KETA-LQ\xC1", "HC32F460KETA-LQ\xC1\xBF", "HC32F460KETA-LQ", "HC32F460KETA-LQ量"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ConfigBlock config;
        config.ChipName = c.text;
        config.ProductText = c.text;
        Block block{};
        records::EncodeConfigBlock(config, block);
        // The field widths follow from the offsets: 256 − 240 = 16 for the chip name and 304 − 256
        // = 48 for the product text.
        const std::string chip(block.begin() + 240, block.begin() + 256);
        const std::string product(block.begin() + 256, block.begin() + 304);
        EXPECT_EQ(chip, c.chipField + std::string(16 - c.chipField.size(), '\0'));
        EXPECT_EQ(product, c.productField + std::string(48 - c.productField.size(), '\0'));
        const ConfigBlock read = records::DecodeConfigBlock(block);
        EXPECT_EQ(read.ChipName, c.chipRead);
        EXPECT_EQ(read.ProductText, c.productRead);
    }
}

// The range arguments are the first and last index, both included: 0..9 covers the whole 10-byte
// packet, and a last index below the first gives 0.
TEST(PacketCheck, TheRestartPacketsKnownCheck) {
    const uint8_t restart[] = {0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00};
    EXPECT_EQ(records::FrameChecksum(restart, 0, sizeof restart - 1), 0x02CD);
    EXPECT_EQ(records::FrameChecksum(restart, 5, 4), 0);  // an empty range
}

}  // namespace
