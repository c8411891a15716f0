#include "ledger/Scheme.h"

#include <algorithm>
#include <cstdio>

namespace ledger {

namespace {

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// The last number of a stream from first moving by step that is at most limit.
uint32_t LastReached(uint32_t first, uint32_t limit, uint32_t step) { return first + (limit - first) / step * step; }

}  // namespace

std::optional<std::string> SchemeError(const Scheme& scheme) {
    if (scheme.Step == 0) return std::string("a step of 0 gives every chip the same number");
    if (scheme.Step > kMaxStep)
        return "the step " + std::to_string(scheme.Step) + " is out of range (1.." + std::to_string(kMaxStep) + ")";
    if (scheme.Starts.empty()) return std::string("no start number");
    if (scheme.Starts.size() != 1 && scheme.Starts.size() != 4)
        return "one start number or four (one per channel), not " + std::to_string(scheme.Starts.size());
    for (size_t a = 0; a < scheme.Starts.size(); ++a) {
        if (scheme.Last && *scheme.Last < scheme.Starts[a])
            return "the last number " + Hex(*scheme.Last) + " is before the start " + Hex(scheme.Starts[a]);
        for (size_t b = a + 1; b < scheme.Starts.size(); ++b)
            if (scheme.Starts[a] == scheme.Starts[b])
                return "channels " + std::to_string(a + 1) + " and " + std::to_string(b + 1) +
                       " start at the same number " + Hex(scheme.Starts[a]);
    }
    return std::nullopt;
}

std::vector<Stream> StreamsOf(const Scheme& scheme) {
    const uint32_t end = scheme.Last.value_or(0xFFFFFFFFu);
    std::vector<Stream> streams;
    for (const uint32_t first : scheme.Starts) {
        // Up to the next higher start (exclusive), or the scheme's end.
        uint32_t limit = end;
        for (const uint32_t other : scheme.Starts)
            if (other > first) limit = std::min(limit, other - 1);
        streams.push_back({first, LastReached(first, limit, scheme.Step)});
    }
    return streams;
}

}  // namespace ledger
