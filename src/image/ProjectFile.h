#pragma once
// Project files (".PBK"): a whole production set-up in one file: the chip,
// the programming configuration block of channel 1, the serial-number starts,
// the Flash image of the chip's whole Flash range and, for chips with OTP
// data memory, the OTP data.
//
// Layout, little-endian throughout:
//   0     "Brelko"                 6     format byte 1
//   7     programmer model code    8     model name, 16 bytes, masked text
//   24    chip name, 20, masked    44    product text, 48, masked
//   156   ProductionLimit          244   SerialStart2..4 (3 x 4)
//   256   serial display flags     258   Flash size in bytes (4)
//   262   DataSize (2)             280   FlashStart, 284 DataStart, 288 reserved word
//   305   mode byte: bits 0..3 chip kind, bit 7 OtpPresent
//   306   FlashSum, FlashCrc, DataSum, DataCrc, OptionSum, OptionSumInv (6 x 4)
//   354   pad, 2049 random bytes (0..254); the rest of 0..353 is 0
//   2403  "CFG" ^ 0x6D, then key byte + 1024 masked bytes (the block, then filler)
//   3431  "MFM" ^ 0x9E, then the Flash section (S bytes, S = Flash size)
//   then  "EEP" ^ 0xB3, n (2), and when n > 0 the data section (n bytes)
//   then  the 32-bit sum of every byte before it, then 256 random bytes.
// Masked text: each GBK byte XOR 0x5B, the rest of the field 0. A masked
// section starts with a random key byte k and stores byte g of its data as
// data ^ pad[g mod 1024] ^ k, with a fresh key byte after every 1024 data
// bytes (also after the last when the length is a multiple of 1024).
//
// The file is built and checked whole in memory: a load either gives the
// complete contents of a sound file or a refusal, and a save replaces the
// target only once the new file is complete.
//
// Load results beyond the file's own: the serial scheme file beside it is
// damaged or belongs to another file (see ledger/SchemeFile.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/ImageBuffers.h"
#include "records/ConfigBlock.h"

namespace image {

constexpr uint8_t kProjectDeviceTag = 0x1C;
// Written at offset 8; readers keep it and use it nowhere.
inline constexpr const char* kProjectModelName = "Rombex200ZOZ";

constexpr size_t kProjectModelNameWidth = 16;
constexpr size_t kProjectChipNameWidth = 20;
constexpr size_t kProjectProductWidth = 48;
constexpr size_t kProjectPadOffset = 354;
constexpr size_t kProjectPadSize = 2049;
constexpr size_t kProjectCfgTagOffset = 2403;
constexpr size_t kProjectCfgDataSize = 1024;  // the block and 512 filler bytes
constexpr size_t kProjectMfmTagOffset = 3431;
constexpr size_t kProjectKeyInterval = 1024;  // data bytes per key byte
constexpr size_t kProjectTrailerSize = 256;
constexpr uint32_t kProjectMaxFlashBytes = kFlashImageSize;
constexpr uint16_t kProjectMaxDataSize = kDataBufferSize;

// Serial display flags (offset 256).
constexpr uint8_t kSerialDisplayDecimal = 0x01;    // ChkBoxSNDP ticked
constexpr uint8_t kSerialDisplayBigEndian = 0x04;  // SNOrderChk ticked

// Load results. 0, 5, 10, 13, 15 and 16 are those the file format has always
// had; the others are refusals of files that cannot be loaded safely.
constexpr uint8_t kProjectOk = 0;
constexpr uint8_t kProjectBadMagic = 5;
constexpr uint8_t kProjectBadCfgTag = 0x0A;
constexpr uint8_t kProjectBadMfmTag = 0x0D;
constexpr uint8_t kProjectBadEepTag = 0x0F;
constexpr uint8_t kProjectBadChecksum = 0x10;
constexpr uint8_t kProjectTruncated = 0x11;     // ends before its checksum field
constexpr uint8_t kProjectBadFlashSize = 0x12;  // above the 4 MB image or not whole KB
constexpr uint8_t kProjectBadDataSize = 0x13;   // above the 4096-byte data memory
constexpr uint8_t kProjectUnreadable = 0x14;    // the file cannot be opened or read
constexpr uint8_t kProjectRefused = 0x15;       // not read: a channel is busy
constexpr uint8_t kProjectBadScheme = 0x16;     // its serial scheme file is damaged or not its own
// Results of a load that nothing of the file caused (exit status 2 on the command line).
constexpr bool ProjectLoadRefused(uint8_t result) { return result == kProjectUnreadable || result == kProjectRefused; }

// Everything a project file carries. Texts are UTF-8 here and GBK in the file.
struct ProjectFile {
    uint8_t DeviceTag = kProjectDeviceTag;      // 7
    std::string ModelName = kProjectModelName;  // 8
    std::string ChipName;                       // 24, the MCUNameEdit text
    std::string ProductText;                    // 44, the ProductEdit text
    uint32_t ProductionLimit = 0;               // 156; a load takes the block's value
    uint32_t SerialStart2 = 0;                  // 244
    uint32_t SerialStart3 = 0;                  // 248
    uint32_t SerialStart4 = 0;                  // 252
    uint8_t SerialDisplayFlags = 0;             // 256, kSerialDisplay...
    uint16_t DataSize = 0;                      // 262
    uint32_t FlashStart = 0;                    // 280
    uint32_t DataStart = 0;                     // 284
    uint32_t ReservedWord = 0;                  // 288, kept from file to file
    uint8_t ChipKind = 0;                       // 305 bits 0..3 (only these are written)
    bool OtpPresent = false;                    // 305 bit 7
    // 306..329: 32-bit fields holding 16-bit values; a load keeps the low 16 bits.
    uint16_t FlashSum = 0;
    uint16_t FlashCrc = 0;
    uint16_t DataSum = 0;
    uint16_t DataCrc = 0;
    uint16_t OptionSum = 0;
    uint16_t OptionSumInv = 0;
    // The CFG section's block: channel 1's programming configuration block.
    std::array<uint8_t, records::kConfigBlockSize> ConfigBlock{};
    // The MFM section's data; its length is the Flash size of offset 258.
    std::vector<uint8_t> Flash;
    // The EEP section's data (its length n is stored before it).
    std::vector<uint8_t> Data;

    // The Flash size in KB (the length of Flash / 1024).
    uint16_t FlashSizeKB() const { return static_cast<uint16_t>(Flash.size() / 1024); }
    // The stored block read field by field.
    records::ConfigBlock Block() const { return records::DecodeConfigBlock(ConfigBlock); }
};

struct ProjectReadResult {
    uint8_t Result = kProjectOk;
    // The message box text: "Project File Open Success!" or the refusal.
    std::string Message;
    // The file's contents; set only when Result is kProjectOk.
    std::optional<ProjectFile> Project;
    // The 32-bit byte sum stored in the file and the one computed over it
    // (both 0 when the file ended before its checksum field).
    uint32_t StoredSum = 0;
    uint32_t ComputedSum = 0;
    // ReadProjectFile: the SHA-256 of the file's bytes (lower-case hex),
    // whatever the result, once the file could be read.
    std::string FileSha256;

    bool Ok() const { return Result == kProjectOk; }
};

// Source of the random bytes (pad, key bytes, trailer), uniform 0..254.
using RandomByteSource = std::function<uint8_t()>;

// The length of the file EncodeProjectFile makes: 69,300 bytes for 64 KB of
// Flash and no data section.
size_t ProjectFileSize(size_t flashBytes, size_t dataBytes);

// The file's bytes. Random bytes are drawn in file order: the pad, the key
// bytes of the CFG, MFM and EEP sections, then the trailer. The 512 bytes
// after the block in the CFG section are 0 (readers ignore them).
std::vector<uint8_t> EncodeProjectFile(const ProjectFile& project, const RandomByteSource& randomByte);

// Reads and checks the whole file: the magic, the three tags, that nothing
// is missing before the checksum field, the checksum, and then that the sizes
// fit the buffers they are loaded into (the Flash size of the header and the
// block, DataSize of the header and the block, and the data section's
// length). The first fault found decides the result.
ProjectReadResult DecodeProjectFile(std::span<const uint8_t> bytes);

// Why a set-up cannot be saved as a project that loads back (a size above
// what a load accepts), or nothing.
std::optional<std::string> ProjectSaveProblem(const ProjectFile& project);

// Saves the project at path: checked with ProjectSaveProblem, then written to
// a temporary file that replaces path only when it is complete. Returns an
// error text naming the file, or nothing; on error the old file is intact.
// sha256: when given, set to the SHA-256 of the bytes written (lower-case hex).
std::optional<std::string> WriteProjectFile(const std::string& path, const ProjectFile& project,
                                            const RandomByteSource& randomByte, std::string* sha256 = nullptr);

// Reads the file at path and decodes it; a file that cannot be read gives
// kProjectUnreadable with a message naming the file and the reason.
ProjectReadResult ReadProjectFile(const std::string& path);

}  // namespace image
