#pragma once
// Reading and checking the firmware file "RombexZOZ.RFW": the result holds the
// file's header values and, once the file checks out, the descrambled image
// from offset 0 of a fixed 65,536-byte buffer, ready to be sent block by block.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "firmware/FirmwareBlock.h"
#include "firmware/FirmwareFormat.h"

namespace firmware {

constexpr size_t kFirmwareVersionSize = 32;  // zero-padded; the file fills the first 22
// A block reads 2048 image bytes at 2 x (address - start): the last block
// that is sent must end inside the buffer.
constexpr uint16_t kMaxFirmwareSpan = 32768;

struct FirmwareFile {
    bool Valid = false;      // magic, layout, address range and checksum all correct
    std::string Reason;      // why the file is not valid; empty when it is
    bool Oversized = false;  // the file held more than 65,536 bytes; only those were read
    std::array<uint8_t, kFirmwareVersionSize> FirmwareVersion{};
    uint16_t FirmwareStart = kFirmwareStart;
    uint16_t FirmwareEnd = 0;
    uint16_t FirmwareLength = 0;
    std::array<uint8_t, kKeyBlockSize> KeyBlock{};  // bytes 3240.. stay zero
    // The file's bytes as read; once the layout checks out the descrambled
    // image overwrites them from offset 0. Never send it unless Valid.
    std::array<uint8_t, kFirmwareBufferSize> FirmwareBuffer{};

    std::string VersionText() const;  // FirmwareVersion up to its first zero
};

// Reads size bytes of a firmware file (only the first 65,536 when there are
// more, with Oversized set). Never reads beyond the bytes given.
FirmwareFile LoadFirmwareFile(const uint8_t* bytes, size_t size);

// Reads the file at path; a file that cannot be read is not valid, with the
// system's reason.
FirmwareFile LoadFirmwareFile(const std::string& path);

// Blocks announced to a unit for an image from start to end (the count the
// unit is told, one more than the blocks sent when end lies on a block
// boundary above start).
constexpr uint16_t BlockTotal(uint16_t start, uint16_t end) {
    return static_cast<uint16_t>(static_cast<uint16_t>(end - start) / kBlockAddressUnits + 1);
}

// Blocks actually sent: at start, then every 1024 address units while the
// address stays below end.
constexpr uint16_t BlocksSent(uint16_t start, uint16_t end) {
    const unsigned span = end > start ? static_cast<unsigned>(end - start) : 0u;
    return static_cast<uint16_t>(span <= kBlockAddressUnits ? 1 : (span + kBlockAddressUnits - 1) / kBlockAddressUnits);
}

// True when the unit's identity text reports a version that sorts before the
// file's: the version is the text after the first blank that is followed by
// "V", and only as many characters as the unit reports are compared. A text
// without a blank followed by "V" needs no upgrade. Both texts end at their
// first zero byte, if any.
bool UnitNeedsUpgrade(std::string_view idText, std::string_view fileVersion);

}  // namespace firmware
