/*
 * Checks a number scheme against rules that hold whatever the ledger holds, and splits it into
 * streams. StreamsOf bounds each stream with LastOnLattice, so no stream's last value passes the
 * scheme's last number or another stream's start on its steps.
 */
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

}  // namespace

uint32_t LastOnLattice(uint32_t first, uint32_t step, uint32_t limit) {
    // A step of 0, or a limit below first, gives first. Otherwise, with first 0x1000, step 4 and
    // limit 0x100A, (10 / 4) * 4 = 8 gives 0x1008; the sum never exceeds limit, so it cannot wrap.
    if (limit < first || step == 0) return first;
    return first + (limit - first) / step * step;
}

std::optional<std::string> SchemeError(const Scheme& scheme) {
    // A list scheme passes with no check here.
    if (!scheme.ListFile.empty()) return std::nullopt;
    if (scheme.Step == 0 || scheme.Step > kMaxStep)
        return "serial step " + std::to_string(scheme.Step) + " is out of range: 1 to " + std::to_string(kMaxStep);
    const auto& starts = scheme.Starts;
    if (starts.empty()) {
        if (scheme.Plant) return std::nullopt;
        return std::string("no serial start");
    }
    if (starts.size() != 1 && starts.size() != kStreams)
        return std::to_string(starts.size()) + " serial starts: give one, or one for each of the four channels";
    for (size_t i = 0; i < starts.size(); ++i)
        for (size_t j = i + 1; j < starts.size(); ++j)
            if (starts[i] == starts[j])
                return "channels " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                       " have the same serial start " + Hex(starts[i]);
    if (scheme.Last) {
        for (const uint32_t start : starts)
            if (*scheme.Last < start)
                return "the last serial number " + Hex(*scheme.Last) + " is before the start " + Hex(start);
    }
    return std::nullopt;
}

std::vector<Stream> StreamsOf(const Scheme& scheme) {
    std::vector<Stream> streams;
    // With starts 0x1000, 0x1004, 0x2000 and 0x2004 and step 8, stream 0x1000 stops at 0x1FF8
    // before 0x2000, and 0x1004 stops at 0x1FFC before 0x2004. The two later streams run to the
    // last number.
    const uint32_t step = std::max<uint32_t>(scheme.Step, 1);
    const uint32_t limit = scheme.Last.value_or(0xFFFFFFFFu);
    for (const uint32_t start : scheme.Starts) {
        // A stream runs until it would reach the start of a stream that
        // lies on its own steps; streams on other steps never meet it.
        uint32_t end = limit;
        for (const uint32_t other : scheme.Starts)
            if (other > start && (other - start) % step == 0) end = std::min(end, other - 1);
        streams.push_back({start, LastOnLattice(start, step, end)});
    }
    return streams;
}

}  // namespace ledger
