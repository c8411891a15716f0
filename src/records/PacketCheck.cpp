/*
 * Computes the 16-bit packet check byte by byte.
 */
#include "records/PacketCheck.h"

namespace records {

uint16_t FrameChecksum(const uint8_t* buffer, uint32_t first, uint32_t last) {
    // A reversed range or one beyond 24 bits returns 0 without reading the buffer.
    if (first > last || first > 0xFFFFFF || last > 0xFFFFFF) return 0;
    uint16_t c = 0;
    for (uint32_t i = first; i <= last; ++i) {
        const uint16_t t = (c & 1) ? 0x4A12 : 0;
        c = static_cast<uint16_t>((c >> 1) ^ buffer[i] ^ t);
    }
    return c;
}

}  // namespace records
