#pragma once
// Spots the end of a programmer-link frame in the received byte stream, so
// that a read can end there instead of waiting for the quiet time. Not a
// parser: a frame is a 0xC0, at least one other byte and another 0xC0
// (a doubled 0xC0 still opens one). The reassembly on the UI thread decides
// what the bytes are; a stream that this scan misreads only costs a read
// ended by the quiet time.
#include <cstddef>
#include <cstdint>

namespace serial {

class FrameEnd {
public:
    static constexpr uint8_t kDelimiter = 0xC0;

    // Feeds bytes; true when at least one frame ended in them. The state
    // carries over to the next call, so a frame may span reads.
    bool Feed(const uint8_t* bytes, size_t count) {
        bool ended = false;
        for (size_t i = 0; i < count; ++i) {
            const bool delimiter = bytes[i] == kDelimiter;
            switch (state_) {
                case State::Outside:
                    if (delimiter) state_ = State::Opened;
                    break;
                case State::Opened:
                    if (!delimiter) state_ = State::Inside;
                    break;
                case State::Inside:
                    if (delimiter) {
                        state_ = State::Outside;
                        ended = true;
                    }
                    break;
            }
        }
        return ended;
    }

private:
    enum class State { Outside, Opened, Inside };
    State state_ = State::Outside;
};

}  // namespace serial
