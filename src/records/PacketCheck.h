#pragma once
// The 16-bit check that seals every packet and the configuration block: a
// right-shifting check with the feedback word 0x4A12.
#include <cstdint>

namespace records {

// The check over buffer[first..last]; 0 when the range is empty or beyond
// 24 bits.
uint16_t FrameChecksum(const uint8_t* buffer, uint32_t first, uint32_t last);

}  // namespace records
