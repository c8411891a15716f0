/*
 * Collects a unit's incoming bytes in rx_ and pulls every complete frame out of them with the
 * protocol's frame decoder, handing each with its status and decoded bytes to the caller.
 */
#include "sim/FrameReader.h"

#include <algorithm>
#include <cstring>

#include "protocol/Frame.h"

namespace sim {

FrameReader::FrameReader() : rx_(new uint8_t[kCapacity]), packet_(new uint8_t[kPacketCapacity]) {}

void FrameReader::Feed(const uint8_t* bytes, size_t count, std::vector<Frame>& out) {
    while (count > 0) {
        // Only a full buffer with no complete frame left in it is thrown away.
        if (count_ == kCapacity) count_ = 0;  // a flood without a frame: start afresh
        // Copies only what fits; with count_ 32000 and 2000 bytes coming in, 768 are copied now
        // and the other 1232 on the next pass.
        const size_t n = std::min(count, kCapacity - count_);
        std::memcpy(rx_.get() + count_, bytes, n);
        count_ = static_cast<uint16_t>(count_ + n);
        bytes += n;
        count -= n;
        while (protocol::FrameComplete(rx_.get(), count_)) {
            const auto d = protocol::DecodeFrame(rx_.get(), count_, packet_.get(), kPacketCapacity);
            if (d.status == protocol::FrameIncomplete) break;  // a doubled opener: wait for the close
            out.push_back(Frame{d.status, Bytes(packet_.get(), packet_.get() + d.length)});
        }
    }
}

}  // namespace sim
