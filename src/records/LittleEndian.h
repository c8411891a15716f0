/*
 * Reads and writes 16- and 32-bit little-endian values at byte offsets; the 32-bit forms are built
 * from two 16-bit halves, low half first.
 */
#pragma once
// Little-endian fields inside a record or a packet: the least significant
// byte first.
#include <cstddef>
#include <cstdint>
#include <span>

namespace records {

inline void Put16(std::span<uint8_t> bytes, size_t at, uint16_t value) {
    // For example, 0x1234 is written as 34 12.
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void Put32(std::span<uint8_t> bytes, size_t at, uint32_t value) {
    Put16(bytes, at, static_cast<uint16_t>(value));
    Put16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

inline uint16_t Get16(std::span<const uint8_t> bytes, size_t at) {
    // The bytes promote to int before the shift, so the high byte keeps its value.
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline uint32_t Get32(std::span<const uint8_t> bytes, size_t at) {
    return Get16(bytes, at) | static_cast<uint32_t>(Get16(bytes, at + 2)) << 16;
}

}  // namespace records
