/*
 * Wraps packets in delimited, byte-stuffed frames and takes them back out of a receive buffer.
 * EncodeFrame writes a 0xC0, then the packet with each 0xC0 or 0xDB replaced by a two-byte escape,
 * then a closing 0xC0 and five 0xFF fill bytes. FrameComplete tells a receiver when two delimiters
 * are buffered. DecodeFrame then unstuffs the first frame and shifts whatever follows it to the
 * front, so repeated calls walk through back-to-back frames.
 */
#include "protocol/Frame.h"

#include <cstring>

namespace protocol {

// Nothing bounds-checks destination; the caller sizes it by MaxFrameSize. Example: the packet
// {0x01, 0xC0} becomes C0 01 DB DC C0 FF FF FF FF FF, and 10 is returned.
size_t EncodeFrame(const uint8_t* source, size_t count, uint8_t* destination) {
    size_t n = 0;
    destination[n++] = kFrameEnd;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = source[i];
        if (b == kFrameEnd) {
            destination[n++] = kFrameEsc;
            destination[n++] = kFrameEscEnd;
        } else if (b == kFrameEsc) {
            destination[n++] = kFrameEsc;
            destination[n++] = kFrameEscEsc;
        } else {
            destination[n++] = b;
        }
    }
    destination[n++] = kFrameEnd;
    for (size_t i = 0; i < kFrameTrailerFill; ++i) destination[n++] = 0xFF;
    return n;
}

bool FrameComplete(const uint8_t* buffer, size_t count) {
    // A 0xC0 in the last byte has nothing after it, so count - at - 1 is then 0 and the second
    // search finds nothing.
    const void* first = std::memchr(buffer, kFrameEnd, count);
    if (!first) return false;
    const size_t at = static_cast<const uint8_t*>(first) - buffer;
    return std::memchr(buffer + at + 1, kFrameEnd, count - at - 1) != nullptr;
}

namespace {

// Callers pass used = i + 1 with i < count, so rest never wraps below zero.
void Consume(uint8_t* rx, uint16_t& count, size_t used) {
    const size_t rest = count - used;
    std::memmove(rx, rx + used, rest);
    count = static_cast<uint16_t>(rest);
}

}  // namespace

DecodeStatus DecodeFrame(uint8_t* rx, uint16_t& count, uint8_t* packet, size_t packetCapacity) {
    size_t i = 0;
    while (i < count && rx[i] != kFrameEnd) ++i;
    // Without any delimiter nothing is consumed, so leading noise stays until a 0xC0 arrives.
    if (i >= count) return {FrameIncomplete, 0};
    ++i;
    // Only one extra delimiter is skipped: C0 C0 C0 decodes as an empty frame, which the length
    // test below rejects.
    if (i < count && rx[i] == kFrameEnd) ++i;  // a doubled delimiter opens the frame

    size_t length = 0;
    bool escaped = false;
    for (; i < count; ++i) {
        const uint8_t b = rx[i];
        if (escaped) {
            escaped = false;
            uint8_t value;
            if (b == kFrameEscEnd)
                value = kFrameEnd;
            else if (b == kFrameEscEsc)
                value = kFrameEsc;
            else {
                // Only DC and DD may follow an escape; any other byte discards the buffer up to
                // and including it.
                Consume(rx, count, i + 1);
                return {FrameFormatError, 0};
            }
            if (length >= packetCapacity) {
                Consume(rx, count, i + 1);
                return {FrameFormatError, 0};
            }
            packet[length++] = value;
        } else if (b == kFrameEnd) {
            Consume(rx, count, i + 1);
            const auto l = static_cast<uint16_t>(length);
            // A closed frame of fewer than 8 bytes is consumed and reported as a format error,
            // though its length is still returned.
            return {static_cast<uint8_t>(length < 8 ? FrameFormatError : 0), l};
        } else if (b == kFrameEsc) {
            escaped = true;
        } else {
            if (length >= packetCapacity) {
                Consume(rx, count, i + 1);
                return {FrameFormatError, 0};
            }
            packet[length++] = b;
        }
    }
    // Running out mid-frame, even just after an escape, consumes nothing; the next call decodes
    // again from the first delimiter.
    return {FrameIncomplete, 0};
}

}  // namespace protocol
