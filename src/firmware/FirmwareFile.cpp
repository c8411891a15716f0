/*
 * Parses a firmware file's bytes into a FirmwareFile. It checks the mark, the header, the size and
 * the address range, then verifies the checksum and descrambles the image to the buffer's start.
 * Each failed check sets Valid false with a reason and returns at once. The path overload reads at
 * most one byte past the buffer and hands the bytes on. UnitNeedsUpgrade separately compares a
 * unit's reported version with a file's.
 */
#include "firmware/FirmwareFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kit/System.h"

namespace firmware {

namespace {

// Little-endian: bytes 0x34, 0x12 give 0x1234.
uint16_t Word(const uint8_t* file, size_t at) { return static_cast<uint16_t>(file[at] | (file[at + 1] << 8)); }

uint32_t StoredChecksum(const uint8_t* file, size_t at) {
    return static_cast<uint32_t>(file[at]) | (static_cast<uint32_t>(file[at + 1]) << 8) |
           (static_cast<uint32_t>(file[at + 2]) << 16) | (static_cast<uint32_t>(file[at + 3]) << 24);
}

// Each file byte is passed through MaskMagicByte before comparing, so the bits it masks may differ
// from the mark.
bool MagicMatches(const uint8_t* file) {
    for (size_t i = 0; i < kMagicSize; ++i)
        if (MaskMagicByte(file[i]) != static_cast<uint8_t>(kFirmwareMagic[i])) return false;
    return true;
}

// Only the low 16 bits are shown: 0x12000 prints as "0x2000".
std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFFu);
    return text;
}

void Refuse(FirmwareFile& result, std::string reason) {
    result.Valid = false;
    result.Reason = std::move(reason);
}

}  // namespace

// Stops at the first zero byte, or takes the whole field when there is none.
std::string FirmwareFile::VersionText() const {
    const auto end = std::find(FirmwareVersion.begin(), FirmwareVersion.end(), uint8_t{0});
    return std::string(FirmwareVersion.begin(), end);
}

FirmwareFile LoadFirmwareFile(const uint8_t* bytes, size_t size) {
    FirmwareFile result;
    // An oversized file is flagged and truncated to the buffer, then checked like any other.
    if (size > kFirmwareBufferSize) {
        result.Oversized = true;
        size = kFirmwareBufferSize;
    }
    if (size > 0) std::memcpy(result.FirmwareBuffer.data(), bytes, size);
    const uint8_t* file = result.FirmwareBuffer.data();

    // The checks run in this order, so a short file without the mark is reported as lacking the
    // mark.
    if (size < kMagicSize || !MagicMatches(file)) {
        Refuse(result, "the file does not start with the firmware file mark");
        return result;
    }
    if (size < kTextFieldOffset) {
        Refuse(result, "the file is shorter than its header");
        return result;
    }
    std::memcpy(result.FirmwareVersion.data(), file + kVersionOffset, kVersionSize);
    // End and length are stored XORed with the header's key word.
    const uint16_t key = Word(file, kHeaderKeyOffset);
    result.FirmwareEnd = Word(file, kEndOffset) ^ key;
    result.FirmwareLength = Word(file, kLengthOffset) ^ key;

    // The image, its filler and the checksum must lie inside the bytes read;
    // 65,536 of them at most, so the buffer bounds them too.
    const size_t stored = StoredImageSize(result.FirmwareLength);
    const size_t needed = FirmwareFileSize(stored);
    if (needed > size) {
        Refuse(result, "the image length " + std::to_string(result.FirmwareLength) + " needs a file of " +
                           std::to_string(needed) + " bytes, but " + std::to_string(size) + " were read");
        return result;
    }
    // FirmwareStart is not read from the file; the end must lie from it to kMaxFirmwareSpan above
    // it.
    if (result.FirmwareEnd < result.FirmwareStart || result.FirmwareEnd - result.FirmwareStart > kMaxFirmwareSpan) {
        Refuse(result, "the end address " + Hex4(result.FirmwareEnd) + " lies outside " + Hex4(result.FirmwareStart) +
                           ".." + Hex4(result.FirmwareStart + kMaxFirmwareSpan));
        return result;
    }
    std::memcpy(result.KeyBlock.data(), file + kKeyAreaOffset, kKeyAreaSize);

    // The checksum covers the bytes as stored, so it is taken before the
    // image overwrites the header.
    const uint32_t sum = FirmwareFileChecksum(file, stored);
    const uint32_t storedSum = StoredChecksum(file, ChecksumOffset(stored));

    // The image moves to offset 0 and is descrambled there; what lies after
    // it stays as read.
    uint8_t* buffer = result.FirmwareBuffer.data();
    // memmove, since the source and the destination overlap inside the same buffer.
    std::memmove(buffer, buffer + kImageOffset, stored);
    ApplyImageKey(buffer, stored, result.KeyBlock.data());

    // On a mismatch the buffer already holds the descrambled image, but Valid stays false.
    if (sum != storedSum) {
        Refuse(result, "the checksum does not match the file's bytes");
        return result;
    }
    result.Valid = true;
    return result;
}

FirmwareFile LoadFirmwareFile(const std::string& path) {
    FirmwareFile failed;
    // A FIFO or a device is refused before anything waits on it.
    const int fd = kit::OpenRegularForReading(path);
    if (fd == kit::kNotRegularFile) {
        failed.Reason = "cannot read " + path + ": not a regular file";
        return failed;
    }
    if (fd < 0) {
        failed.Reason = "cannot open " + path + ": " + std::strerror(errno);
        return failed;
    }
    // One byte more than the buffer tells an oversized file without reading it all.
    auto bytes = std::make_unique<std::array<uint8_t, kFirmwareBufferSize + 1>>();
    size_t count = 0;
    while (count < bytes->size()) {
        const auto n = ::read(fd, bytes->data() + count, static_cast<unsigned>(bytes->size() - count));
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failed.Reason = "cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            return failed;
        }
        // End of file: the bytes read so far are all the file has.
        if (n == 0) break;
        count += static_cast<size_t>(n);
    }
    ::close(fd);
    return LoadFirmwareFile(bytes->data(), count);
}

// Looks for " V" in the unit's text, cut at its first zero, and compares up to
// kFirmwareVersionSize - 1 bytes from the V on with the file's version. Example: "ABC V1.2"
// against "V1.3" differs at '2' < '3', so it returns true. A text without " V", equal versions, or
// a file version that ends first all give false.
bool UnitNeedsUpgrade(std::string_view idText, std::string_view fileVersion) {
    idText = idText.substr(0, idText.find('\0'));
    const size_t blank = idText.find(" V");
    if (blank == std::string_view::npos) return false;
    const std::string_view unit = idText.substr(blank + 1, kFirmwareVersionSize - 1);
    for (size_t i = 0; i < unit.size(); ++i) {
        const auto a = static_cast<uint8_t>(unit[i]);
        const auto b = i < fileVersion.size() ? static_cast<uint8_t>(fileVersion[i]) : uint8_t{0};
        if (a != b) return a < b;  // a is never zero: a shorter file version sorts first
    }
    return false;
}

}  // namespace firmware
