#pragma once
// Cuts the byte stream arriving on a unit's line into frames. Bytes outside
// frames are skipped; a run of bytes that fills the buffer without
// completing a frame is dropped so the unit never stalls.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/Packets.h"

namespace sim {

class FrameReader {
public:
    static constexpr size_t kCapacity = 32768;
    static constexpr size_t kPacketCapacity = 16384;

    struct Frame {
        uint8_t status = 0;  // DecodeFrame's status: 0 or a format error
        Bytes packet;        // the decoded bytes (what there is of them)
    };

    FrameReader();
    // Appends bytes and adds every frame they complete to out.
    void Feed(const uint8_t* bytes, size_t count, std::vector<Frame>& out);
    void Reset() { count_ = 0; }

private:
    std::unique_ptr<uint8_t[]> rx_;
    std::unique_ptr<uint8_t[]> packet_;
    uint16_t count_ = 0;
};

}  // namespace sim
