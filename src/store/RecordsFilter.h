#pragma once
// Which records a query asks for: every field given must match; none given
// means every record. The same filter serves the station's store, the day
// files written before the store existed, and the plant database.
#include <cstdint>
#include <optional>
#include <string>

namespace store {

struct RecordsFilter {
    // Local time texts as the records hold them ("2026-12-13T20:16:24+01:00"):
    // a bound is a prefix, "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM[:SS]", and a
    // record matches when its time's prefix of the bound's length lies
    // between From and To, both included. --date D is From = To = D.
    std::optional<std::string> From, To;
    std::optional<std::string> Station, Job, WorkOrder, Series;  // exact texts
    std::optional<int64_t> Serial;                               // the serial as a number
    std::optional<int> Channel;                                  // 1..4
};

}  // namespace store
