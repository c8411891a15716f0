// Project files byte by byte: the layout of one fixed set-up, save and load
// round trips, damaged files, refusals of files that cannot be loaded safely,
// and saves that never leave a half-written file.
#include "image/ProjectFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "image/ProjectTexts.h"
#include "kit/Gbk.h"
#include "support/TempDir.h"

namespace {

using image::ProjectFile;
using Bytes = std::vector<uint8_t>;

// The k-th byte of the fixed random source.
uint8_t R(size_t k) { return static_cast<uint8_t>((k * 37 + 11) % 255); }

// The counter sits in a shared_ptr, so every copy of the returned callable advances the same
// position; first starts the sequence at another k. Because 37 and 255 share no factor, R repeats
// with period 255.
image::RandomByteSource FixedRandom(size_t first = 0) {
    auto next = std::make_shared<size_t>(first);
    return [next] { return R((*next)++); };
}

// Puts the low byte first, width bytes in all: Le(0x11223344, 4) gives 44 33 22 11.
Bytes Le(uint32_t value, int width) {
    Bytes out;
    for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
}

// Builds a text field the way the file stores it: each byte is XORed with 0x5B and cut to width,
// and the unused bytes stay 0 rather than being masked.
Bytes Masked(const std::string& text, size_t width) {
    Bytes out(width, 0);
    for (size_t i = 0; i < text.size() && i < width; ++i) out[i] = static_cast<uint8_t>(text[i]) ^ 0x5B;
    return out;
}

Bytes Slice(const Bytes& file, size_t at, size_t n) { return Bytes(file.begin() + at, file.begin() + at + n); }

// A 32-bit sum of the bytes before end, wrapping on overflow; the layout test matches it against
// the stored checksum field.
uint32_t Sum(const Bytes& file, size_t end) {
    uint32_t sum = 0;
    for (size_t i = 0; i < end; ++i) sum += file[i];
    return sum;
}

// Where the checksum of a file with n bytes of data section lies, counted
// from its end (the trailer is always 256 bytes in files written here).
size_t ChecksumAt(const Bytes& file) { return file.size() - 256 - 4; }

// Writes the checksum anew after a deliberate change, as another writer
// would have stored it.
void Reseal(Bytes& file, size_t checksumAt) {
    // Without resealing, a byte changed on purpose would be reported as a checksum failure and
    // hide what the test is checking.
    const auto sum = Le(Sum(file, checksumAt), 4);
    std::copy(sum.begin(), sum.end(), file.begin() + checksumAt);
}

ProjectFile FixedSetUp() {
    ProjectFile p;
    p.ChipName = "HC32F030F8";
    p.ProductText = "app.hex";
    p.ProductionLimit = 0x11223344;
    p.SerialStart2 = 0x40000000;
    p.SerialStart3 = 0x80000001;
    p.SerialStart4 = 0xC0000002;
    p.SerialDisplayFlags = image::kSerialDisplayDecimal | image::kSerialDisplayBigEndian;
    p.DataSize = 0x0123;
    p.FlashStart = 0x08000000;
    p.DataStart = 0x00401000;
    p.ReservedWord = 0xA5A5A5A5;
    p.ChipKind = 4;
    p.FlashSum = 0x1234;
    p.FlashCrc = 0xBEEF;
    p.DataSum = 0x0102;
    p.DataCrc = 0x0304;
    p.OptionSum = 0x08F7;
    p.OptionSumInv = 0xF708;
    for (size_t i = 0; i < p.ConfigBlock.size(); ++i) p.ConfigBlock[i] = static_cast<uint8_t>(i * 5 + 1);
    // Bytes 24..25 and 30..31 of the block hold FlashSizeKB and DataSize; they are set to agree
    // with the 64 KB Flash and the header DataSize, and the refusal tests show that a block value
    // above the limits stops a load.
    p.ConfigBlock[24] = 64;  // FlashSizeKB 64
    p.ConfigBlock[25] = 0;
    p.ConfigBlock[30] = 0x23;  // DataSize 0x0123
    p.ConfigBlock[31] = 0x01;
    p.Flash.resize(64 * 1024);
    // g*13+7 differs between neighbouring bytes and repeats only every 256 bytes, so a byte
    // misplaced inside a block shows.
    for (size_t g = 0; g < p.Flash.size(); ++g) p.Flash[g] = static_cast<uint8_t>(g * 13 + 7);
    return p;
}

TEST(ProjectFileLayout, FixedSetUpByteByByte) {
    const ProjectFile p = FixedSetUp();
    const Bytes file = image::EncodeProjectFile(p, FixedRandom());
    // 69300 = 354 header + 2049 pad + 3 tag + 1 key + 1024 CFG + 3 tag + 65601 MFM (64 blocks of
    // 1024 and 65 keys) + 3 tag + 2 length + 4 checksum + 256 trailer.
    ASSERT_EQ(file.size(), 69300u);
    EXPECT_EQ(image::ProjectFileSize(64 * 1024, 0), 69300u);

    // The model name is masked into a 16-byte field, so it has to fit.
    const auto model = std::string(image::kProjectModelName);
    ASSERT_LE(model.size(), 16u);
    // Header layout: the masked model, chip and product texts, ProductionLimit at 156,
    // SerialStart2..4 at 244, the Flash byte count at 258 (65536, not the KB figure), DataSize at
    // 262, FlashStart, DataStart and ReservedWord at 280, the mode byte at 305, then six checksum
    // words, each in a 4-byte slot with a zero high half: FlashSum, FlashCrc, DataSum, DataCrc,
    // OptionSum, OptionSumInv.
    const struct {
        size_t offset;
        Bytes bytes;
    } header[] = {
        {0, {'B', 'r', 'e', 'l', 'k', 'o'}},
        {6, {1, 0x1C}},
        {8, Masked(model, 16)},
        {24, Masked("HC32F030F8", 20)},
        {44, Masked("app.hex", 48)},
        {92, Bytes(64, 0)},
        {156, {0x44, 0x33, 0x22, 0x11}},
        {160, Bytes(84, 0)},
        {244, {0x00, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00, 0x80, 0x02, 0x00, 0x00, 0xC0}},
        {256, {0x05, 0x00}},
        {258, {0x00, 0x00, 0x01, 0x00}},  // 65,536 bytes
        {262, {0x23, 0x01}},
        {264, Bytes(16, 0)},
        {280, {0x00, 0x00, 0x00, 0x08, 0x00, 0x10, 0x40, 0x00, 0xA5, 0xA5, 0xA5, 0xA5}},
        {292, Bytes(13, 0)},
        {305, {0x04}},                                                // chip kind 4, no OTP
        {306, {0x34, 0x12, 0, 0, 0xEF, 0xBE, 0, 0, 0x02, 0x01, 0, 0,  //
               0x04, 0x03, 0, 0, 0xF7, 0x08, 0, 0, 0x08, 0xF7, 0, 0}},
        {330, Bytes(24, 0)},
        {2403, {0x2E, 0x2B, 0x2A}},   // "CFG" ^ 0x6D
        {3431, {0xD3, 0xD8, 0xD3}},   // "MFM" ^ 0x9E
        {69035, {0xF6, 0xF6, 0xE3}},  // "EEP" ^ 0xB3
        {69038, {0x00, 0x00}},        // no data section without OTP
    };
    for (const auto& h : header) EXPECT_EQ(Slice(file, h.offset, h.bytes.size()), h.bytes) << "offset " << h.offset;

    // The pad: the first 2049 random bytes.
    for (size_t i = 0; i < 2049; ++i) ASSERT_EQ(file[354 + i], R(i)) << "pad " << i;

    // CFG: key byte, the block and 512 zero filler bytes masked, no key after them.
    const uint8_t cfgKey = R(2049);
    // The pad used R(0..2048), so the CFG key is R(2049). Each CFG byte is masked twice: by R(i)
    // counted from 0 for its position, not by the running draw, and by the key.
    EXPECT_EQ(file[2406], cfgKey);
    for (size_t i = 0; i < 1024; ++i) {
        const uint8_t data = i < 512 ? p.ConfigBlock[i] : 0;
        ASSERT_EQ(file[2407 + i], data ^ R(i) ^ cfgKey) << "CFG byte " << i;
    }

    // MFM: 64 blocks and 65 key bytes, one before the first and one after each.
    for (size_t block = 0; block <= 64; ++block) EXPECT_EQ(file[3434 + 1025 * block], R(2050 + block)) << block;
    // MFM keys continue the draw at R(2050): the key before block b sits at 3434 + 1025*b, and
    // byte g lies after its own block's key, at 3435 + g + g/1024. For example, g = 1024 is the
    // first byte of block 1, at 4460, masked with R(0) and R(2051).
    for (size_t g : {size_t{0}, size_t{1}, size_t{1023}, size_t{1024}, size_t{30000}, size_t{65535}}) {
        const size_t block = g / 1024;
        EXPECT_EQ(file[3434 + 1 + g + block], p.Flash[g] ^ R(g % 1024) ^ R(2050 + block)) << "MFM byte " << g;
    }

    // The sum of every byte before it, then 256 random bytes.
    EXPECT_EQ(Slice(file, 69040, 4), Le(Sum(file, 69040), 4));
    // The 65 MFM keys used R(2050..2114), and without a data section no key is drawn for it, so
    // the trailer starts at R(2115).
    for (size_t t = 0; t < 256; ++t) ASSERT_EQ(file[69044 + t], R(2115 + t)) << "trailer " << t;
}

TEST(ProjectFileLayout, ModeByteAndDataSection) {
    ProjectFile p = FixedSetUp();
    p.ChipKind = 0x14;  // only the low four bits are stored
    p.OtpPresent = true;
    p.Data.assign(1024, 0x5A);
    const Bytes file = image::EncodeProjectFile(p, FixedRandom());
    // 0x14 keeps its low nibble 4, and OtpPresent sets bit 7: 0x84.
    EXPECT_EQ(file[305], 0x84);
    // n, then a key, 1024 bytes and the key after a whole 1024.
    EXPECT_EQ(Slice(file, 69038, 2), (Bytes{0x00, 0x04}));
    // The data key is the next draw after the MFM keys, R(2115), and data bytes are masked the way
    // MFM bytes are, with R(position) and the key.
    EXPECT_EQ(file[69040], R(2115));
    EXPECT_EQ(file[69041], 0x5A ^ R(0) ^ R(2115));
    EXPECT_EQ(file[69041 + 1024], R(2116));
    EXPECT_EQ(file.size(), image::ProjectFileSize(64 * 1024, 1024));
    // The data section adds a key, 1024 bytes and a closing key, 1026 bytes in all, to the 69300
    // of the file without OTP.
    EXPECT_EQ(file.size(), 69300u + 1026);
    // Saving twice in a row keeps bit 7.
    EXPECT_EQ(image::EncodeProjectFile(p, FixedRandom(9))[305], 0x84);
}

// Compares every field a load restores; Flash is compared with == so a failure prints the sizes
// and not two vectors of up to 4 MB.
void ExpectSameContents(const ProjectFile& a, const ProjectFile& b) {
    EXPECT_EQ(a.DeviceTag, b.DeviceTag);
    EXPECT_EQ(a.ModelName, b.ModelName);
    EXPECT_EQ(a.ChipName, b.ChipName);
    EXPECT_EQ(a.ProductText, b.ProductText);
    EXPECT_EQ(a.ProductionLimit, b.ProductionLimit);
    EXPECT_EQ(a.SerialStart2, b.SerialStart2);
    EXPECT_EQ(a.SerialStart3, b.SerialStart3);
    EXPECT_EQ(a.SerialStart4, b.SerialStart4);
    EXPECT_EQ(a.SerialDisplayFlags, b.SerialDisplayFlags);
    EXPECT_EQ(a.DataSize, b.DataSize);
    EXPECT_EQ(a.FlashStart, b.FlashStart);
    EXPECT_EQ(a.DataStart, b.DataStart);
    EXPECT_EQ(a.ReservedWord, b.ReservedWord);
    EXPECT_EQ(a.ChipKind, b.ChipKind);
    EXPECT_EQ(a.OtpPresent, b.OtpPresent);
    EXPECT_EQ(a.FlashSum, b.FlashSum);
    EXPECT_EQ(a.FlashCrc, b.FlashCrc);
    EXPECT_EQ(a.DataSum, b.DataSum);
    EXPECT_EQ(a.DataCrc, b.DataCrc);
    EXPECT_EQ(a.OptionSum, b.OptionSum);
    EXPECT_EQ(a.OptionSumInv, b.OptionSumInv);
    EXPECT_EQ(a.ConfigBlock, b.ConfigBlock);
    EXPECT_TRUE(a.Flash == b.Flash) << a.Flash.size() << " vs " << b.Flash.size() << " Flash bytes";
    EXPECT_EQ(a.Data, b.Data);
}

// Checks for a clean load and returns an empty ProjectFile on failure, so the callers' field
// checks fail instead of reading a missing value.
ProjectFile Decoded(const Bytes& file) {
    const auto r = image::DecodeProjectFile(file);
    EXPECT_EQ(r.Result, image::kProjectOk) << r.Message;
    EXPECT_EQ(r.Message, image::kProjectOpenSuccess);
    return r.Project.value_or(ProjectFile{});
}

// Keeps OtpPresent, DataSize and Data in step; the refusal tests show that a DataSize or a data
// section above 4096 is refused.
void WithOtpData(ProjectFile& p, uint16_t size) {
    p.OtpPresent = true;
    p.DataSize = size;
    p.Data.resize(size);
    for (size_t i = 0; i < size; ++i) p.Data[i] = static_cast<uint8_t>(i * 3 + 1);
}

TEST(ProjectFileRoundTrip, SetUpsLoadBackWhole) {
    const std::string chinese = "量产固件";  // four double-byte characters in GBK
    const struct {
        const char* name;
        std::function<void(ProjectFile&)> change;
    } cases[] = {
        {"fixed set-up", [](ProjectFile&) {}},
        {"OTP data of 256 bytes", [](ProjectFile& p) { WithOtpData(p, 256); }},
        {"OTP data of one block and one byte", [](ProjectFile& p) { WithOtpData(p, 1025); }},
        {"OTP data of the whole 4096 bytes", [](ProjectFile& p) { WithOtpData(p, 4096); }},
        {"1 KB of Flash", [](ProjectFile& p) { p.Flash.assign(1024, 0x77); }},
        {"no Flash at all", [](ProjectFile& p) { p.Flash.clear(); }},
        {"the whole 4 MB image",
         [](ProjectFile& p) {
             p.Flash.assign(image::kFlashImageSize, 0x99);
             p.Flash.back() = 1;
         }},
        {"serial starts with bit 31 set",
         [](ProjectFile& p) {
             p.SerialStart2 = 2147483648u;
             p.SerialStart3 = 0xFFFFFFFF;
             p.SerialStart4 = 0x80000000;
         }},
        {"Chinese product text", [&](ProjectFile& p) { p.ProductText = chinese + ".hex"; }},
        {"empty texts",
         [](ProjectFile& p) {
             p.ProductText.clear();
             p.ChipName.clear();
             p.ModelName.clear();
         }},
        {"checksum words of 0xFFFF", [](ProjectFile& p) { p.FlashSum = p.FlashCrc = p.DataSum = p.DataCrc = 0xFFFF; }},
        {"chip kind 0x0F with OTP",
         [](ProjectFile& p) {
             p.ChipKind = 0x0F;
             p.OtpPresent = true;
         }},
        {"another model code", [](ProjectFile& p) { p.DeviceTag = 0x07; }},
    };
    // The cases reach the edges the format allows: OTP data crossing one key block (1025) and
    // filling all 4096 bytes, Flash of 0 bytes, 1 KB and the full 4 MB with a distinct last byte,
    // serial starts with bit 31 set, empty and GBK texts, 0xFFFF checksum words and chip kind
    // 0x0F.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectFile p = FixedSetUp();
        c.change(p);
        const Bytes file = image::EncodeProjectFile(p, FixedRandom());
        // The file length must match ProjectFileSize for the same Flash and data lengths.
        EXPECT_EQ(file.size(), image::ProjectFileSize(p.Flash.size(), p.Data.size()));
        ExpectSameContents(Decoded(file), p);
    }
}

TEST(ProjectFileRoundTrip, TwoSavesDifferButLoadTheSame) {
    const ProjectFile p = FixedSetUp();
    const Bytes first = image::EncodeProjectFile(p, FixedRandom(0));
    // Starting the source at 100 instead of 0 changes every key and pad byte, so most bytes
    // differ, yet the masks cancel out on load.
    const Bytes second = image::EncodeProjectFile(p, FixedRandom(100));
    ASSERT_EQ(first.size(), second.size());
    size_t differing = 0;
    for (size_t i = 0; i < first.size(); ++i) differing += first[i] != second[i];
    EXPECT_GT(differing, 60000u);
    ExpectSameContents(Decoded(first), Decoded(second));
}

TEST(ProjectFileRoundTrip, TextsAreCutAndEnded) {
    const std::string fortyNine(49, 'x');
    const std::string chinese = "中";  // two GBK bytes
    // A GBK character whose second byte is the text mask itself.
    const std::string holdsMask = kit::GbkToUtf8("\x81\x5B");
    ASSERT_EQ(kit::Utf8ToGbk(holdsMask), "\x81\x5B");
    const struct {
        std::string product;
        std::string readBack;
    } cases[] = {
        {fortyNine, std::string(48, 'x')},
        {"short.hex", "short.hex"},
        {std::string(47, 'y') + chinese, std::string(47, 'y')},  // no half character
        {std::string(46, 'y') + chinese, std::string(46, 'y') + chinese},
        {"fw[v2].hex", "fw"},  // '[' is the mask byte: the text ends there
        {"AB" + holdsMask + "CD", "AB"},
    };
    // Worked cases: 49 'x' are cut to the 48-byte field; 47 'y' plus a two-byte character would
    // split the character at byte 48, so it is dropped; 46 'y' plus the character fill 48 exactly.
    // '[' is 0x5B, which masks to 0, so the stored text ends before it.
    for (const auto& c : cases) {
        ProjectFile p = FixedSetUp();
        p.ProductText = c.product;
        const Bytes file = image::EncodeProjectFile(p, FixedRandom());
        EXPECT_EQ(Decoded(file).ProductText, c.readBack) << c.product;
    }
    // The character holding the mask byte is left out whole, so any reader
    // that stops at the first zero sees "AB" and no half character.
    ProjectFile p = FixedSetUp();
    p.ProductText = "AB" + holdsMask + "CD";
    const Bytes file = image::EncodeProjectFile(p, FixedRandom());
    // The field holds "AB" masked and then zeros; nothing of the character or of "CD" is stored.
    EXPECT_EQ(Slice(file, 44, 48), Masked("AB", 48));
}

TEST(ProjectFileDamage, OneChangedByteBeforeTheChecksumIsCaught) {
    const Bytes good = image::EncodeProjectFile(FixedSetUp(), FixedRandom());
    ASSERT_EQ(good.size(), 69300u);
    // The offsets cover the magic, the format byte, each header field, the pad edges, every tag,
    // the keys and first masked bytes of CFG and MFM, the data length and all four checksum bytes.
    std::vector<size_t> offsets = {0,    5,    6,    7,     8,     30,    60,    100,   156,   200,   250,   256,
                                   257,  258,  261,  262,   270,   280,   288,   300,   304,   305,   310,   353,
                                   354,  1377, 2402, 2403,  2405,  2406,  2407,  2918,  3430,  3431,  3433,  3434,
                                   3435, 4459, 4460, 40000, 68000, 69034, 69035, 69037, 69038, 69039, 69040, 69043};
    // Adds every 211th byte before the checksum.
    for (size_t at = 1; at < 69040; at += 211) offsets.push_back(at);
    for (size_t at : offsets) {
        Bytes damaged = good;
        damaged[at] ^= 0x01;
        const auto r = image::DecodeProjectFile(damaged);
        EXPECT_FALSE(r.Ok()) << "offset " << at;
        EXPECT_FALSE(r.Project.has_value()) << "offset " << at;
        // Bytes 0..5 are the magic, so a flip there reports the file as not a project at all; a
        // flip anywhere else up to the checksum's last byte reports it as corrupted.
        EXPECT_EQ(r.Message, at < 6 ? image::kProjectNotValid : image::kProjectCorrupted) << "offset " << at;
    }
    const struct {
        size_t offset;
        uint8_t result;
    } codes[] = {{0, image::kProjectBadMagic},       {6, image::kProjectBadChecksum},
                 {2403, image::kProjectBadCfgTag},   {3431, image::kProjectBadMfmTag},
                 {69035, image::kProjectBadEepTag},  {69040, image::kProjectBadChecksum},
                 {40000, image::kProjectBadChecksum}};
    for (const auto& c : codes) {
        Bytes damaged = good;
        damaged[c.offset] ^= 0x01;
        // A flipped tag byte reports that tag's error, not the checksum; the format byte and a
        // Flash byte fall to the checksum.
        EXPECT_EQ(image::DecodeProjectFile(damaged).Result, c.result) << "offset " << c.offset;
    }
}

TEST(ProjectFileDamage, TrailerBytesAreIgnored) {
    const Bytes good = image::EncodeProjectFile(FixedSetUp(), FixedRandom());
    // The 256 bytes after the checksum are neither summed nor checked, so changes there still
    // load.
    for (size_t at : {size_t{69044}, size_t{69100}, size_t{69299}}) {
        Bytes changed = good;
        changed[at] ^= 0xFF;
        const auto r = image::DecodeProjectFile(changed);
        EXPECT_TRUE(r.Ok()) << "offset " << at << ": " << r.Message;
    }
}

TEST(ProjectFileDamage, FilesEndingBeforeTheirChecksumAreCorrupt) {
    const Bytes good = image::EncodeProjectFile(FixedSetUp(), FixedRandom());
    // Fewer than six bytes cannot hold the magic.
    for (size_t length : {size_t{0}, size_t{3}, size_t{5}}) {
        const auto r = image::DecodeProjectFile(Slice(good, 0, length));
        EXPECT_EQ(r.Result, image::kProjectBadMagic) << length;
        EXPECT_EQ(r.Message, image::kProjectNotValid);
    }
    for (size_t length : {size_t{6}, size_t{300}, size_t{2402}, size_t{2403}, size_t{2405}, size_t{3000}, size_t{3430},
                          size_t{3433}, size_t{50000}, size_t{69034}, size_t{69037}, size_t{69039}, size_t{69043}}) {
        // Every cut from six bytes up to one short of the checksum's end, including cuts inside a
        // tag, is Truncated.
        const auto r = image::DecodeProjectFile(Slice(good, 0, length));
        EXPECT_EQ(r.Result, image::kProjectTruncated) << length;
        EXPECT_EQ(r.Message, image::kProjectCorrupted) << length;
        EXPECT_FALSE(r.Project.has_value());
    }
    // The trailer is not needed: a file that ends right after its checksum,
    // or goes on beyond 256 bytes, loads.
    EXPECT_TRUE(image::DecodeProjectFile(Slice(good, 0, 69044)).Ok());
    Bytes longer = good;
    // Bytes past the trailer are ignored as well.
    longer.resize(good.size() + 1000, 0xAB);
    EXPECT_TRUE(image::DecodeProjectFile(longer).Ok());
}

TEST(ProjectFileDamage, HugeFlashSizeInAShortFileIsCorrupt) {
    Bytes file = image::EncodeProjectFile(FixedSetUp(), FixedRandom());
    // 0xFFFFFC00 is a whole number of KB far above 4 MB, and the checksum is left stale, yet the
    // file cannot hold that many bytes, and Truncated is what is reported.
    const auto huge = Le(0xFFFFFC00, 4);
    std::copy(huge.begin(), huge.end(), file.begin() + 258);
    const auto r = image::DecodeProjectFile(file);
    EXPECT_EQ(r.Result, image::kProjectTruncated);
    EXPECT_EQ(r.Message, image::kProjectCorrupted);
}

TEST(ProjectFileRefusal, SizesThatDoNotFitTheBuffers) {
    const struct {
        const char* name;
        std::function<void(ProjectFile&)> change;
        uint8_t result;
        const char* messagePart;
    } cases[] = {
        {"Flash above 4 MB", [](ProjectFile& p) { p.Flash.assign(image::kFlashImageSize + 1024, 0); },
         image::kProjectBadFlashSize, "4195328 bytes, above the 4 MB image"},
        {"Flash not whole KB", [](ProjectFile& p) { p.Flash.assign(1000, 0); }, image::kProjectBadFlashSize,
         "1000 bytes, not a multiple of 1024"},
        {"block Flash size above 4 MB",
         [](ProjectFile& p) {
             p.ConfigBlock[24] = 0x01;
             p.ConfigBlock[25] = 0x10;
         },
         image::kProjectBadFlashSize, "4097 KB"},
        {"header DataSize above 4096", [](ProjectFile& p) { p.DataSize = 4097; }, image::kProjectBadDataSize,
         "4097 bytes in the header"},
        {"block DataSize above 4096",
         [](ProjectFile& p) {
             p.ConfigBlock[30] = 0x01;
             p.ConfigBlock[31] = 0x10;
         },
         image::kProjectBadDataSize, "4097 bytes in the configuration block"},
        {"data section above 4096",
         [](ProjectFile& p) {
             p.OtpPresent = true;
             p.Data.assign(5000, 1);
         },
         image::kProjectBadDataSize, "5000 bytes of OTP data"},
    };
    // 4195328 is 4 MB + 1 KB; block bytes 24..25 = 0x01, 0x10 read as 0x1001 = 4097 KB, and bytes
    // 30..31 likewise as 4097 data bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectFile p = FixedSetUp();
        c.change(p);
        // Another writer could store such a file with a sound checksum.
        const Bytes file = image::EncodeProjectFile(p, FixedRandom());
        const auto r = image::DecodeProjectFile(file);
        EXPECT_EQ(r.Result, c.result);
        EXPECT_FALSE(r.Project.has_value());
        // StoredSum equals ComputedSum, so the refusal comes from the sizes and not from the
        // checksum.
        EXPECT_EQ(r.StoredSum, r.ComputedSum);
        EXPECT_NE(r.Message.find(c.messagePart), std::string::npos) << r.Message;
        EXPECT_NE(r.Message.find("Size Is Invalid!"), std::string::npos) << r.Message;
        // We never save one.
        const auto problem = image::ProjectSaveProblem(p);
        ASSERT_TRUE(problem.has_value());
        // ProjectSaveProblem gives the same text a load of that file reports.
        EXPECT_EQ(*problem, r.Message);
    }
}

TEST(ProjectFileForeignWriter, IgnoredFieldsAndHighChecksumBitsLoad) {
    const ProjectFile p = FixedSetUp();
    Bytes file = image::EncodeProjectFile(p, FixedRandom());
    // Each change lands in a byte the loader does not keep: the format byte, filler, mode bits
    // 4..6 and the high half of a checksum slot; once resealed, the file must load to the same
    // contents.
    file[6] = 2;        // format byte
    file[257] = 0x77;   // ignored byte after the display flags
    file[304] = 0x55;   // ignored byte before the mode byte
    file[305] |= 0x70;  // mode bits 4..6 carry nothing
    file[308] = 0xAA;   // high half of the FlashSum field
    file[100] = 0x33;   // zero area of the header
    // Other filler after the block in the CFG section.
    for (size_t i = 512; i < 1024; ++i) file[2407 + i] ^= static_cast<uint8_t>(i);
    Reseal(file, ChecksumAt(file));
    const ProjectFile loaded = Decoded(file);
    ExpectSameContents(loaded, p);
}

TEST(ProjectFileForeignWriter, DanglingLeadByteInATextIsDropped) {
    Bytes file = image::EncodeProjectFile(FixedSetUp(), FixedRandom());
    // 0xD6 followed by the field's zero fill is a lead byte without its second byte, and the
    // decoder drops it.
    const Bytes text = Masked("ab\xD6", 48);  // "ab" and the first half of a character
    std::copy(text.begin(), text.end(), file.begin() + 44);
    Reseal(file, ChecksumAt(file));
    EXPECT_EQ(Decoded(file).ProductText, "ab");
}

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProjectFileOnDisk, SaveReplacesWholeFilesOnly) {
    testing_support::TempDir dir;
    const auto path = (dir.path() / "line1.PBK").string();
    const ProjectFile p = FixedSetUp();
    // WriteProjectFile returns no value on success and an error text otherwise.
    ASSERT_FALSE(image::WriteProjectFile(path, p, FixedRandom()));
    const std::string saved = Contents(path);
    EXPECT_EQ(saved.size(), 69300u);
    const auto r = image::ReadProjectFile(path);
    ASSERT_TRUE(r.Ok()) << r.Message;
    ExpectSameContents(*r.Project, p);

    // A set-up that would not load back is not saved; the old file stays.
    ProjectFile bad = p;
    bad.DataSize = 5000;
    // DataSize 5000 is above 4096, so the save is refused with an error naming the path.
    const auto error = image::WriteProjectFile(path, bad, FixedRandom());
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(path), std::string::npos) << *error;
    EXPECT_EQ(Contents(path), saved);

    // A folder that does not exist: an error naming the file, nothing left behind.
    const auto missing = (dir.path() / "no-such-folder" / "x.PBK").string();
    const auto folderError = image::WriteProjectFile(missing, p, FixedRandom());
    ASSERT_TRUE(folderError.has_value());
    EXPECT_NE(folderError->find(missing), std::string::npos) << *folderError;
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    // Only line1.PBK remains, so the failed save added no entry to the temporary folder.
    EXPECT_EQ(entries, 1u);
}

TEST(ProjectFileOnDisk, UnreadableFileIsNamed) {
    testing_support::TempDir dir;
    const auto path = (dir.path() / "absent.PBK").string();
    const auto r = image::ReadProjectFile(path);
    EXPECT_EQ(r.Result, image::kProjectUnreadable);
    EXPECT_NE(r.Message.find(path), std::string::npos) << r.Message;
    EXPECT_FALSE(r.Project.has_value());
    // A folder path cannot be read as a file and gives the same result.
    const auto folder = image::ReadProjectFile(dir.path().string());
    EXPECT_EQ(folder.Result, image::kProjectUnreadable);
}

}  // namespace
