/*
 * Fills a buffer from rand_s, one unsigned int at a time; rand_s is declared only when _CRT_RAND_S
 * comes before stdlib.h.
 */
#define _CRT_RAND_S
#include <stdlib.h>

#include <cstdint>
#include <cstring>

#include "kit/Uuid.h"

namespace kit {

// rand_s draws from the system's cryptographic generator (RtlGenRandom).
bool SystemRandomBytes(void* buffer, size_t size) {
    auto* out = static_cast<uint8_t*>(buffer);
    for (size_t at = 0; at < size;) {
        unsigned int word = 0;
        if (rand_s(&word) != 0) return false;
        // The last word is cut to what is left: 6 bytes take one whole word, then 2 bytes of the
        // next.
        const size_t n = size - at < sizeof word ? size - at : sizeof word;
        std::memcpy(out + at, &word, n);
        at += n;
    }
    return true;
}

}  // namespace kit
