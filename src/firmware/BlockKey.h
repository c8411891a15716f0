#pragma once
// The key bytes that scramble the firmware blocks sent to a unit. The units
// hold the same table, so it is part of the wire format: never change it.
#include <array>
#include <cstdint>

namespace firmware {

extern const std::array<uint8_t, 256> BlockKeyTable;

struct BlockKey {
    uint8_t k0 = 0;
    uint8_t k1 = 0;
};

// Blocks 2n and 2n + 1 share the pair at positions 2n and 2n + 1.
BlockKey BlockKeyPair(uint8_t blockNumber);

}  // namespace firmware
