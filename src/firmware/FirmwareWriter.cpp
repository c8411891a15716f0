/*
 * Builds a firmware file in the layout of FirmwareFormat.h and saves it. Header words are stored
 * XORed with the header key, and the image is padded to a multiple of 16 and scrambled with the
 * key block. 0xFF filler follows the image, and a little-endian checksum closes the file.
 */
#include "firmware/FirmwareWriter.h"

#include <cstring>
#include <stdexcept>

#include "kit/AtomicFile.h"

namespace firmware {

namespace {

// Low byte first: 0x1234 is stored as 0x34, 0x12.
void PutWord(std::vector<uint8_t>& file, size_t at, uint16_t value) {
    file[at] = static_cast<uint8_t>(value & 0xFF);
    file[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::vector<uint8_t> BuildFirmwareFile(const FirmwareFileParts& parts) {
    if (parts.Version.size() > kVersionSize || parts.Version.find('\0') != std::string::npos)
        throw std::invalid_argument("the version text must be 1 to 22 characters");
    if (parts.Image.size() > 0xFFFF) throw std::invalid_argument("the image is larger than 65535 bytes");
    const size_t stored = StoredImageSize(static_cast<uint16_t>(parts.Image.size()));
    // With 4188 bytes around the image, the stored image may be at most 61344 bytes.
    if (FirmwareFileSize(stored) > kFirmwareBufferSize)
        throw std::invalid_argument("the firmware file would exceed 65536 bytes");

    std::vector<uint8_t> file(FirmwareFileSize(stored), 0);
    for (size_t i = 0; i < kMagicSize; ++i) file[i] = MaskMagicByte(static_cast<uint8_t>(kFirmwareMagic[i]));
    std::memcpy(&file[kVersionOffset], parts.Version.data(), parts.Version.size());
    const uint16_t key = parts.HeaderKey;
    PutWord(file, kHeaderKeyOffset, key);
    PutWord(file, kEndOffset, parts.End ^ key);
    // The reserved words are zero, so their stored form is the key itself.
    PutWord(file, kReservedOffsetA, key);
    PutWord(file, kReservedOffsetB, key);
    PutWord(file, kLengthOffset, static_cast<uint16_t>(parts.Image.size()) ^ key);
    std::memcpy(&file[kTextFieldOffset], parts.TextField.data(), kTextFieldSize);
    std::memcpy(&file[kKeyAreaOffset], parts.KeyArea.data(), kKeyAreaSize);

    // Bytes past the file's 3240 stay zero, as in FirmwareFile's KeyBlock.
    std::vector<uint8_t> keyBlock(kKeyBlockSize, 0);
    std::memcpy(keyBlock.data(), parts.KeyArea.data(), kKeyAreaSize);
    uint8_t* image = &file[kImageOffset];
    if (!parts.Image.empty()) std::memcpy(image, parts.Image.data(), parts.Image.size());
    // Padding bytes up to the stored size come from the zero-filled vector and are scrambled too,
    // so a 1000-byte image scrambles 1008 bytes.
    ApplyImageKey(image, stored, keyBlock.data());
    std::memset(image + stored, 0xFF, kFillerSize);

    // Computed last because it covers the scrambled image and the filler.
    const uint32_t sum = FirmwareFileChecksum(file.data(), stored);
    const size_t at = ChecksumOffset(stored);
    for (size_t i = 0; i < kChecksumSize; ++i) file[at + i] = static_cast<uint8_t>(sum >> (8 * i));
    return file;
}

// Written beside the target and renamed over it in one step, also on
// Windows, where a plain rename refuses an existing file.
std::string SaveFirmwareFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (const auto error = kit::WriteFileAtomically(path, bytes)) return "cannot save " + path + ": " + *error;
    return {};
}

}  // namespace firmware
