#pragma once
// The plant series: what defines one, what the plant says of it, and the
// SQL that makes, lists and ends one, as `plant series ... --print-sql`
// gives it to a DBA (the program itself sends the same with parameters).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace plant {

// A plant series: numbers first, first + step, ... up to last (none: up
// to 0xFFFFFFFF) written at the address, which stations lease in blocks.
struct SeriesDefinition {
    std::string Name;
    uint32_t Address = 0;
    bool BigEndian = false;
    uint32_t Step = 1;
    uint32_t First = 0;
    std::optional<uint32_t> Last;
};

// The most bytes of a series' name.
inline constexpr size_t kMaxSeriesName = 200;

// What makes a name unusable: empty, longer than kMaxSeriesName, or
// holding a control character.
std::optional<std::string> SeriesNameError(const std::string& name);
// What makes a definition unusable (an empty or over-long name, one with
// control characters, a step of 0 or above 0xFFFF, a last number before
// the first); nothing when it may be created.
std::optional<std::string> SeriesDefinitionError(const SeriesDefinition& definition);

// A series as the plant holds it.
struct SeriesState {
    SeriesDefinition Definition;
    int64_t Next = 0;                   // the next number a lease hands out
    uint64_t Leased = 0;                // the numbers leased so far
    std::optional<uint64_t> Remaining;  // the numbers left; none without a last number
    bool Ended = false;
    std::string CreatedAt;  // as the server writes a timestamp
};

// A leased block: First, First + step, ... Last.
struct Block {
    uint32_t First = 0;
    uint32_t Last = 0;
};

// The SQL text of each command, its values as literals (a name's quotes
// doubled; a name SeriesDefinitionError refuses is never printed).
std::string CreateSeriesSql(const SeriesDefinition& definition);
std::string EndSeriesSql(const std::string& name);
std::string ListSeriesSql();

}  // namespace plant
