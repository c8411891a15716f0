#pragma once
// Runs of taken values: first, first + step, ... up to last, at one serial
// address; and where two runs share a value.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <utility>

namespace ledger {

struct Range {
    uint32_t First = 0;
    uint32_t Last = 0;
    uint32_t Step = 1;
    uint32_t Address = 0;

    bool Holds(uint64_t value) const { return value >= First && value <= Last && (value - First) % Step == 0; }
    uint64_t Count() const { return (uint64_t{Last} - First) / Step + 1; }
};

// The smallest value on both runs' steps within both (ignoring addresses),
// or nothing.
inline std::optional<uint64_t> CommonValue(const Range& a, const Range& b) {
    const int64_t lo = std::max(a.First, b.First), hi = std::min(a.Last, b.Last);
    if (lo > hi) return std::nullopt;
    const int64_t sa = a.Step, sb = b.Step, g = std::gcd(sa, sb);
    const int64_t diff = int64_t{b.First} - int64_t{a.First};
    if (diff % g != 0) return std::nullopt;
    // x = a.First + sa * t with sa * t = diff (mod sb): t = diff/g * inverse(sa/g) mod sb/g.
    const int64_t m = sb / g;
    int64_t t = 0;
    if (m > 1) {
        int64_t r0 = (sa / g) % m, r1 = m, x0 = 1, x1 = 0;
        while (r1 != 0) {
            const int64_t q = r0 / r1;
            r0 -= q * r1;
            std::swap(r0, r1);
            x0 -= q * x1;
            std::swap(x0, x1);
        }
        const int64_t inverse = ((x0 % m) + m) % m;
        t = (((diff / g) % m + m) % m) * inverse % m;
    }
    const int64_t period = sa * m;
    int64_t x = int64_t{a.First} + sa * t;
    if (x < lo) {
        x += (lo - x + period - 1) / period * period;
    } else {
        x -= (x - lo) / period * period;
    }
    if (x > hi) return std::nullopt;
    return static_cast<uint64_t>(x);
}

}  // namespace ledger
