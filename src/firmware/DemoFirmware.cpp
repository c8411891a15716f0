/*
 * Computes a SHA-1 fingerprint of the fields a loaded firmware file would send to a unit, and
 * compares it with the demo file's known fingerprint, so the demo's file is recognised whatever
 * its name.
 */
#include "firmware/DemoFirmware.h"

#include <string_view>

#include "kit/NameUuid.h"

namespace firmware {

namespace {

// A test builds the demo's file and checks that this is its fingerprint.
constexpr const char* kDemoFingerprint = "e32a396a1305b91ff4f6c14af805b5b49d421b47";

// Each byte becomes two lower-case digits, high nibble first: 0xA7 gives "a7".
std::string Hex(const std::array<uint8_t, 20>& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t b : digest) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

}  // namespace

std::string Fingerprint(const FirmwareFile& file) {
    std::string bytes;
    bytes.append(reinterpret_cast<const char*>(file.FirmwareVersion.data()), file.FirmwareVersion.size());
    // Each address is appended low byte first: 0x2000 adds 0x00, then 0x20.
    for (const uint16_t value : {file.FirmwareStart, file.FirmwareEnd}) {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>(value >> 8);
    }
    bytes.append(reinterpret_cast<const char*>(file.KeyBlock.data()), file.KeyBlock.size());
    bytes.append(reinterpret_cast<const char*>(file.FirmwareBuffer.data()), file.FirmwareBuffer.size());
    return Hex(kit::Sha1(bytes));
}

std::string DemoFirmwareFingerprint() { return kDemoFingerprint; }

// An invalid file is never the demo's; the hash is not even taken.
bool IsDemoFirmware(const FirmwareFile& file) { return file.Valid && Fingerprint(file) == kDemoFingerprint; }

}  // namespace firmware
