#pragma once
// A job's serial-number scheme: what the engineer set under "序列号设置"
// (and on the command line), as the ledger hands numbers out for it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ledger {

// The configuration block's step field is 16 bits wide.
inline constexpr uint32_t kMaxStep = 0xFFFF;
// The units' own numbering interleaves the four units (each steps by four
// steps), so their step must stay within the field too.
inline constexpr uint32_t kMaxUnitStep = kMaxStep / 4;
// Four starts: one stream for each channel.
inline constexpr size_t kStreams = 4;

struct Scheme {
    bool On = false;  // "允许联机序列号": the PC writes a value into every chip
    // The series the values come from; the caller fills in the job's name
    // when the engineer named none.
    std::string Series;
    uint32_t Address = 0x08001FF0;
    bool BigEndian = true;  // "大端模式(Big Endian)"
    uint32_t Step = 1;
    // One start: one counter that every channel draws from, in the order
    // the chips take their numbers. Four starts: one stream per channel.
    std::vector<uint32_t> Starts;
    // The last number handed out (inclusive); none: the stream runs up to
    // 0xFFFFFFFF. Four streams: each also ends before the start of the
    // next stream it would reach (one whose start lies on its steps).
    std::optional<uint32_t> Last;
    // A list file instead of numbers: one value a line, each used once.
    std::string ListFile;
    bool Secret = false;  // the list's values are keys: never logged or sent
    bool Plant = false;   // the numbers are leased from the plant database
};

// The streams of a number scheme: [first, last] moving by step.
struct Stream {
    uint32_t First = 0;
    uint32_t Last = 0;
};

// What makes a scheme unusable whatever the ledger holds (a step of 0 or
// above kMaxStep, no start (a plant series needs none: its numbers come
// from leases), neither one start nor four, a last number before a start,
// two channels with one start); nullopt when it may be admitted. For a
// number scheme only; list schemes are checked against their file.
std::optional<std::string> SchemeError(const Scheme& scheme);
// The scheme's streams (one, or four in channel order); call only on a
// scheme SchemeError accepts. Values never wrap past 0xFFFFFFFF.
std::vector<Stream> StreamsOf(const Scheme& scheme);

// The largest first + k * step that is not above limit (first when limit
// is below it).
uint32_t LastOnLattice(uint32_t first, uint32_t step, uint32_t limit);

}  // namespace ledger
