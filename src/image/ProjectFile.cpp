/*
 * Builds and parses project files entirely in memory. EncodeProjectFile writes the fixed header,
 * the random pad and three tagged, masked sections through Writer, then appends a byte sum and a
 * random trailer. DecodeProjectFile walks the same layout with Reader. Before each read it checks
 * that enough bytes remain, and the first bad tag or short section ends the load. Only a file
 * whose checksum matches goes on to the size checks that SizeProblem shares with
 * ProjectSaveProblem, so a file that saves also loads back. WriteProjectFile and ReadProjectFile
 * wrap the codec with atomic file output, a bounded file read and a SHA-256 of the bytes.
 */
#include "image/ProjectFile.h"

#include <algorithm>
#include <cstring>

#include "image/ObjectFile.h"
#include "image/ProjectText.h"
#include "image/ProjectTexts.h"
#include "kit/AtomicFile.h"
#include "kit/Sha256.h"

namespace image {

namespace {

constexpr char kMagic[] = "Brelko";
constexpr size_t kMagicSize = 6;
constexpr uint8_t kFormatByte = 1;
constexpr size_t kTagSize = 3;
constexpr size_t kChecksumSize = 4;
constexpr uint8_t kOtpModeBit = 0x80;
constexpr uint8_t kChipKindBits = 0x0F;

struct Tag {
    char letters[kTagSize];
    uint8_t mask;
    uint8_t failure;
};
// The failure value of each tag is the load result reported when that tag does not match.
constexpr Tag kCfgTag{{'C', 'F', 'G'}, 0x6D, kProjectBadCfgTag};
constexpr Tag kMfmTag{{'M', 'F', 'M'}, 0x9E, kProjectBadMfmTag};
constexpr Tag kEepTag{{'E', 'E', 'P'}, 0xB3, kProjectBadEepTag};

// Bytes of a masked section of n data bytes: the first key byte, the data
// and a key byte after every whole 1024.
constexpr uint64_t SectionSize(uint64_t n) { return 1 + n + n / kProjectKeyInterval; }

class Writer {
public:
    explicit Writer(size_t capacity) { bytes_.reserve(capacity); }
    // Multi-byte values are appended low byte first, matching Reader's U16 and U32.
    void Byte(uint8_t b) { bytes_.push_back(b); }
    void Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    void U16(uint16_t v) {
        Byte(static_cast<uint8_t>(v));
        Byte(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void MaskedText(const std::string& utf8, size_t width) {
        // The field is zero-filled first, so whatever PutMaskedText leaves unwritten stays 0 and
        // ends the text for readers.
        const size_t at = bytes_.size();
        Zeros(width);
        PutMaskedText(std::span<uint8_t>(bytes_).subspan(at, width), utf8);
    }
    void TagBytes(const Tag& tag) {
        for (char c : tag.letters) Byte(static_cast<uint8_t>(c) ^ tag.mask);
    }
    // keyAfterLast: whether a key byte follows the last whole 1024 bytes (all
    // sections but CFG).
    void Section(std::span<const uint8_t> data, const uint8_t* pad, const RandomByteSource& random, bool keyAfterLast) {
        // One key byte opens every section; a 2048-byte section with keyAfterLast stores key,
        // 1024, key, 1024, key, which is 2051 bytes, as SectionSize(2048) gives. CFG passes false
        // and takes only key plus 1024 bytes.
        uint8_t key = random();
        Byte(key);
        for (size_t g = 0; g < data.size(); ++g) {
            const size_t i = g % kProjectKeyInterval;
            Byte(data[g] ^ pad[i] ^ key);
            // The pad index restarts at each 1024-byte group, and a fresh key follows that group
            // unless it is the last one and keyAfterLast is false.
            if (i == kProjectKeyInterval - 1 && (keyAfterLast || g + 1 < data.size())) {
                key = random();
                Byte(key);
            }
        }
    }
    size_t Size() const { return bytes_.size(); }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Reads the file front to back; every read is bounded by the file's length.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // Counts the bytes still unread. The subtraction relies on at_ never passing the end, which
    // the Has checks before each Take keep.
    bool Has(uint64_t n) const { return n <= bytes_.size() - at_; }
    // Take does no bounds check of its own, so every call must be covered by an earlier Has.
    std::span<const uint8_t> Take(size_t n) {
        const auto part = bytes_.subspan(at_, n);
        at_ += n;
        return part;
    }
    uint8_t Byte() { return Take(1)[0]; }
    uint16_t U16() {
        const auto p = Take(2);
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }
    uint32_t U32() {
        const uint32_t low = U16();
        return low | static_cast<uint32_t>(U16()) << 16;
    }
    bool TagMatches(const Tag& tag) {
        const auto p = Take(kTagSize);
        for (size_t i = 0; i < kTagSize; ++i)
            if ((p[i] ^ tag.mask) != static_cast<uint8_t>(tag.letters[i])) return false;
        return true;
    }
    // Unmasks n data bytes into out; the caller has checked that they are there.
    void Section(uint64_t n, const uint8_t* pad, uint8_t* out, bool keyAfterLast) {
        uint8_t key = Byte();
        for (uint64_t g = 0; g < n; ++g) {
            const size_t i = g % kProjectKeyInterval;
            const uint8_t b = Byte() ^ pad[i] ^ key;
            if (out) out[g] = b;
            if (i == kProjectKeyInterval - 1 && (keyAfterLast || g + 1 < n)) key = Byte();
        }
    }
    size_t Position() const { return at_; }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// A plain wrapping 32-bit sum of every byte, with no carry or complement.
uint32_t Sum32(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    return sum;
}

ProjectReadResult Refusal(uint8_t result, std::string message) {
    ProjectReadResult r;
    r.Result = result;
    r.Message = std::move(message);
    return r;
}

std::string FlashSizeMessage(const std::string& detail) {
    return "Project File Flash Size Is Invalid! (" + detail + ")";
}

std::string DataSizeMessage(uint32_t size, const char* where) {
    return "Project File Data Size Is Invalid! (" + std::to_string(size) + " bytes " + where +
           ", above the 4096-byte data memory)";
}

// The size checks a load makes once the file is known to be intact, so that
// every restored size fits the buffer it describes.
std::optional<std::pair<uint8_t, std::string>> SizeProblem(const ProjectFile& p) {
    const uint64_t flash = p.Flash.size();
    if (flash > kProjectMaxFlashBytes)
        return {{kProjectBadFlashSize, FlashSizeMessage(std::to_string(flash) + " bytes, above the 4 MB image")}};
    if (flash % 1024 != 0)
        return {{kProjectBadFlashSize, FlashSizeMessage(std::to_string(flash) + " bytes, not a multiple of 1024")}};
    const records::ConfigBlock block = p.Block();
    // The block's KB count is widened to 32 bits before it is scaled, so the product is compared
    // without truncation.
    if (uint32_t{block.Chip.FlashSizeKB} * 1024 > kProjectMaxFlashBytes)
        return {{kProjectBadFlashSize, FlashSizeMessage(std::to_string(block.Chip.FlashSizeKB) +
                                                        " KB in the configuration block, above the 4 MB image")}};
    if (p.DataSize > kProjectMaxDataSize) return {{kProjectBadDataSize, DataSizeMessage(p.DataSize, "in the header")}};
    if (block.Chip.DataSize > kProjectMaxDataSize)
        return {{kProjectBadDataSize, DataSizeMessage(block.Chip.DataSize, "in the configuration block")}};
    if (p.Data.size() > kProjectMaxDataSize)
        return {{kProjectBadDataSize, DataSizeMessage(static_cast<uint32_t>(p.Data.size()), "of OTP data")}};
    return std::nullopt;
}

}  // namespace

// For example, 64 KB of Flash and no data gives 3431 + 3 + 65601 + 3 + 2 + 0 + 4 + 256 = 69,300
// bytes; the data section is omitted entirely when dataBytes is 0.
size_t ProjectFileSize(size_t flashBytes, size_t dataBytes) {
    return kProjectMfmTagOffset + kTagSize + SectionSize(flashBytes) + kTagSize + 2 +
           (dataBytes > 0 ? SectionSize(dataBytes) : 0) + kChecksumSize + kProjectTrailerSize;
}

std::vector<uint8_t> EncodeProjectFile(const ProjectFile& p, const RandomByteSource& randomByte) {
    // The section length is a 16-bit field, so at most 65,535 data bytes are written and any
    // beyond that are dropped.
    const size_t dataBytes = std::min<size_t>(p.Data.size(), 0xFFFF);
    Writer w(ProjectFileSize(p.Flash.size(), dataBytes));
    std::array<uint8_t, kProjectPadSize> pad;
    // The pad is drawn before anything else, so the random bytes are consumed in file order.
    for (auto& b : pad) b = randomByte();

    for (size_t i = 0; i < kMagicSize; ++i) w.Byte(static_cast<uint8_t>(kMagic[i]));
    w.Byte(kFormatByte);
    w.Byte(p.DeviceTag);
    w.MaskedText(p.ModelName, kProjectModelNameWidth);
    w.MaskedText(p.ChipName, kProjectChipNameWidth);
    w.MaskedText(p.ProductText, kProjectProductWidth);
    w.Zeros(64);
    w.U32(p.ProductionLimit);
    w.Zeros(84);
    w.U32(p.SerialStart2);
    w.U32(p.SerialStart3);
    w.U32(p.SerialStart4);
    w.Byte(p.SerialDisplayFlags);
    w.Byte(0);
    w.U32(static_cast<uint32_t>(p.Flash.size()));
    w.U16(p.DataSize);
    w.Zeros(16);
    w.U32(p.FlashStart);
    w.U32(p.DataStart);
    w.U32(p.ReservedWord);
    w.Zeros(12);
    w.Byte(0);
    // Only the low four chip-kind bits go into the mode byte; bit 7 carries OtpPresent.
    w.Byte(static_cast<uint8_t>((p.ChipKind & kChipKindBits) | (p.OtpPresent ? kOtpModeBit : 0)));
    // Each 16-bit value fills a 32-bit field with its high half 0.
    for (uint16_t word : {p.FlashSum, p.FlashCrc, p.DataSum, p.DataCrc, p.OptionSum, p.OptionSumInv}) w.U32(word);
    w.Zeros(24);
    for (uint8_t b : pad) w.Byte(b);

    std::array<uint8_t, kProjectCfgDataSize> cfg{};
    // The block fills the front of the 1024-byte CFG data, and the zero-initialised remainder
    // becomes the filler.
    std::copy(p.ConfigBlock.begin(), p.ConfigBlock.end(), cfg.begin());
    w.TagBytes(kCfgTag);
    w.Section(cfg, pad.data(), randomByte, false);
    w.TagBytes(kMfmTag);
    w.Section(p.Flash, pad.data(), randomByte, true);
    w.TagBytes(kEepTag);
    w.U16(static_cast<uint16_t>(dataBytes));
    if (dataBytes > 0) w.Section(std::span(p.Data).first(dataBytes), pad.data(), randomByte, true);

    // Summed over every byte written so far, which is exactly the range the reader sums before the
    // checksum field.
    w.U32(Sum32(w.Bytes()));
    for (size_t i = 0; i < kProjectTrailerSize; ++i) w.Byte(randomByte());
    // Returns the buffer by move, with no copy of the file.
    return std::move(w.Bytes());
}

ProjectReadResult DecodeProjectFile(std::span<const uint8_t> bytes) {
    // A missing magic gets its own result and the "not valid" text rather than the corruption
    // message.
    if (bytes.size() < kMagicSize || std::memcmp(bytes.data(), kMagic, kMagicSize) != 0)
        return Refusal(kProjectBadMagic, kProjectNotValid);
    const auto truncated = [] { return Refusal(kProjectTruncated, kProjectCorrupted); };

    Reader r(bytes);
    ProjectFile p;
    // The header fields, the skipped zeros and the pad together span offsets 0 to 2402, so this
    // one check covers every read until the CFG tag.
    if (!r.Has(kProjectCfgTagOffset)) return truncated();
    r.Take(kMagicSize);
    r.Byte();  // format byte
    p.DeviceTag = r.Byte();
    p.ModelName = MaskedFieldText(r.Take(kProjectModelNameWidth));
    p.ChipName = MaskedFieldText(r.Take(kProjectChipNameWidth));
    p.ProductText = MaskedFieldText(r.Take(kProjectProductWidth));
    r.Take(64);
    p.ProductionLimit = r.U32();
    r.Take(84);
    p.SerialStart2 = r.U32();
    p.SerialStart3 = r.U32();
    p.SerialStart4 = r.U32();
    p.SerialDisplayFlags = r.Byte();
    r.Byte();
    const uint32_t flashBytes = r.U32();
    p.DataSize = r.U16();
    r.Take(16);
    p.FlashStart = r.U32();
    p.DataStart = r.U32();
    p.ReservedWord = r.U32();
    r.Take(12);
    r.Byte();
    const uint8_t mode = r.Byte();
    p.ChipKind = mode & kChipKindBits;
    p.OtpPresent = (mode & kOtpModeBit) != 0;
    // Each 32-bit field is cut to its low 16 bits.
    for (uint16_t* word : {&p.FlashSum, &p.FlashCrc, &p.DataSum, &p.DataCrc, &p.OptionSum, &p.OptionSumInv})
        *word = static_cast<uint16_t>(r.U32());
    r.Take(24);
    const auto padBytes = r.Take(kProjectPadSize);
    // Points into the caller's bytes, which stay alive for the rest of the decode.
    const uint8_t* pad = padBytes.data();

    // A bad tag leaves everything after it out of step, so the first one ends the load.
    if (!r.Has(kTagSize)) return truncated();
    if (!r.TagMatches(kCfgTag)) return Refusal(kProjectBadCfgTag, kProjectCorrupted);
    // 1025 bytes: the key plus 1024 data bytes, since the CFG section has no key after its last
    // group.
    if (!r.Has(SectionSize(kProjectCfgDataSize) - 1)) return truncated();
    std::array<uint8_t, kProjectCfgDataSize> cfg{};
    r.Section(kProjectCfgDataSize, pad, cfg.data(), false);
    // Only the block's own bytes are kept; the filler is read and discarded.
    std::copy_n(cfg.begin(), records::kConfigBlockSize, p.ConfigBlock.begin());

    if (!r.Has(kTagSize)) return truncated();
    if (!r.TagMatches(kMfmTag)) return Refusal(kProjectBadMfmTag, kProjectCorrupted);
    // The 32-bit size from the file is checked against the bytes actually remaining before any
    // buffer is sized. SectionSize works in 64 bits, so a huge value cannot wrap.
    if (!r.Has(SectionSize(flashBytes))) return truncated();
    // A Flash size above the image is refused below, once the checksum has
    // told a damaged file from one that really says so; its bytes are only
    // walked for the sum meanwhile.
    const bool flashFits = flashBytes <= kProjectMaxFlashBytes;
    if (flashFits) p.Flash.resize(flashBytes);
    r.Section(flashBytes, pad, flashFits ? p.Flash.data() : nullptr, true);

    if (!r.Has(kTagSize)) return truncated();
    if (!r.TagMatches(kEepTag)) return Refusal(kProjectBadEepTag, kProjectCorrupted);
    if (!r.Has(2)) return truncated();
    // A length of 0 means no data section follows, and Data stays empty.
    const uint16_t dataBytes = r.U16();
    if (dataBytes > 0) {
        if (!r.Has(SectionSize(dataBytes))) return truncated();
        p.Data.resize(dataBytes);
        r.Section(dataBytes, pad, p.Data.data(), true);
    }

    // Recorded before the checksum is read, so the sum covers everything up to its own field.
    const size_t checksumAt = r.Position();
    if (!r.Has(kChecksumSize)) return truncated();
    ProjectReadResult result;
    result.StoredSum = r.U32();
    // StoredSum and ComputedSum are set before the comparison, so a mismatch still reports both
    // values.
    result.ComputedSum = Sum32(bytes.first(checksumAt));
    if (result.StoredSum != result.ComputedSum) {
        result.Result = kProjectBadChecksum;
        result.Message = kProjectCorrupted;
        return result;
    }
    // The oversized Flash refusal comes only after the sum matched, so a damaged file is reported
    // as corrupted instead.
    if (!flashFits) {
        result.Result = kProjectBadFlashSize;
        result.Message = FlashSizeMessage(std::to_string(flashBytes) + " bytes, above the 4 MB image");
        return result;
    }
    if (const auto problem = SizeProblem(p)) {
        result.Result = problem->first;
        result.Message = problem->second;
        return result;
    }
    // Project is set only on this path; every refusal above leaves it empty.
    result.Message = kProjectOpenSuccess;
    result.Project = std::move(p);
    return result;
}

std::optional<std::string> ProjectSaveProblem(const ProjectFile& project) {
    // Running the load-time size checks before saving guarantees that a file which saves will also
    // load.
    if (const auto problem = SizeProblem(project)) return problem->second;
    return std::nullopt;
}

std::optional<std::string> WriteProjectFile(const std::string& path, const ProjectFile& project,
                                            const RandomByteSource& randomByte, std::string* sha256) {
    const auto fail = [&](const std::string& why) { return "Cannot save project file \"" + path + "\": " + why; };
    if (const auto problem = ProjectSaveProblem(project)) return fail(*problem);
    const std::vector<uint8_t> bytes = EncodeProjectFile(project, randomByte);
    // The hash is computed only after a successful write, so sha256 is left untouched on any
    // error.
    if (const auto error = kit::WriteFileAtomically(path, bytes)) return fail(*error);
    if (sha256) *sha256 = kit::Sha256Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return std::nullopt;
}

ProjectReadResult ReadProjectFile(const std::string& path) {
    std::string contents;
    // No project is larger than one of a full Flash image and the most
    // data memory the data-size field can say.
    if (const auto error = ReadWholeFile(path, contents, ProjectFileSize(kProjectMaxFlashBytes, 0xFFFF)))
        return Refusal(kProjectUnreadable, error->Text());
    ProjectReadResult result =
        DecodeProjectFile(std::span(reinterpret_cast<const uint8_t*>(contents.data()), contents.size()));
    // Hashed whatever the decode result, so even a refused file reports its SHA-256.
    result.FileSha256 = kit::Sha256Hex(contents);
    return result;
}

}  // namespace image
