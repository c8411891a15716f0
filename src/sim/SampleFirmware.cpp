/*
 * Builds a deterministic sample firmware file and reads the version back from an image.
 * MakeSampleFirmware checks the version and the end address, sizes the image to whole blocks, and
 * fills the header key and key area from one fixed pseudo-random sequence. Only the data bytes
 * then get the identity text, its terminating zero and further pseudo-random bytes.
 * FirmwareVersionInImage walks the same data bytes up to a zero and accepts only printable text
 * made of the model name, a space and a version without blanks.
 */
#include "sim/SampleFirmware.h"

#include <stdexcept>

#include "firmware/FirmwareBlock.h"

namespace sim {

namespace {

// The image's data bytes in order: three of every group of four.
constexpr bool IsDataByte(size_t offset) { return offset % 4 != 3; }

// One xorshift step on the caller's state, so successive calls continue a single sequence.
uint32_t NextRandom(uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

}  // namespace

firmware::FirmwareFileParts MakeSampleFirmware(const std::string& version, uint16_t end) {
    if (version.empty() || version.size() > firmware::kVersionSize)
        throw std::invalid_argument("the version must be 1 to 22 characters");
    for (const char c : version)
        if (c <= 0x20 || c > 0x7E) throw std::invalid_argument("the version must be printable text without blanks");
    if (end < firmware::kFirmwareStart || end > kMaxFirmwareEnd)
        throw std::invalid_argument("the end address must lie between 0x2000 and 0x9400");

    firmware::FirmwareFileParts parts;
    parts.Version = version;
    parts.End = end;
    const size_t span = end - firmware::kFirmwareStart;
    // Example: end at the start address gives span 0 and still one block; a span one unit past a
    // whole block rounds up to two.
    const size_t blocks = span == 0 ? 1 : (span + firmware::kBlockAddressUnits - 1) / firmware::kBlockAddressUnits;
    parts.Image.assign(blocks * firmware::kBlockImageBytes, 0);

    uint32_t x = 0x5A17C0DEu;  // fixed: the same version always gives the same file
    parts.HeaderKey = static_cast<uint16_t>(NextRandom(x));
    for (auto& b : parts.KeyArea) b = static_cast<uint8_t>(NextRandom(x) >> 8);
    const std::string identity = std::string(kModelName) + " " + version;
    for (size_t i = 0; i < parts.TextField.size(); ++i)
        parts.TextField[i] = static_cast<uint8_t>((i < identity.size() ? identity[i] : 0) ^ 0xA5);

    size_t textAt = 0;
    for (size_t i = 0; i < parts.Image.size(); ++i) {
        if (!IsDataByte(i)) continue;
        // textAt counts only data bytes, so the identity fills the first of them, its zero comes
        // next, and the rest is noise.
        if (textAt <= identity.size())
            parts.Image[i] = textAt < identity.size() ? static_cast<uint8_t>(identity[textAt]) : 0;
        else
            parts.Image[i] = static_cast<uint8_t>(NextRandom(x) >> 8);
        ++textAt;
    }
    return parts;
}

std::optional<std::string> FirmwareVersionInImage(const uint8_t* image, size_t size) {
    const std::string prefix = std::string(kModelName) + " ";
    const size_t longest = prefix.size() + firmware::kVersionSize;
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        if (!IsDataByte(i)) continue;
        if (image[i] == 0) break;
        // Refuses any non-printable byte and text that grows past the model prefix plus the
        // longest version.
        if (image[i] < 0x20 || image[i] > 0x7E || text.size() == longest) return std::nullopt;
        text.push_back(static_cast<char>(image[i]));
    }
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string version = text.substr(prefix.size());
    if (version.find(' ') != std::string::npos) return std::nullopt;
    return version;
}

}  // namespace sim
