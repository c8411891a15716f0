/*
 * Tests one row against a filter in memory, without SQL: each field the filter gives must match.
 * The time bounds compare by prefix; every other field must be equal.
 */
#include "store/RecordsQuery.h"

namespace store {

namespace {

// The time's prefix of the bound's length against the bound.
int ComparePrefix(const std::string& time, const std::string& bound) { return time.compare(0, bound.size(), bound); }

}  // namespace

bool Matches(const Row& r, const RecordsFilter& f) {
    if (f.From && ComparePrefix(r.Time, *f.From) < 0) return false;
    // A To of "2026-12-13" compares only the first 10 characters of "2026-12-13T20:16:24+01:00",
    // which are equal, so the whole of that day stays in.
    if (f.To && ComparePrefix(r.Time, *f.To) > 0) return false;
    if (f.Station && r.Station != *f.Station) return false;
    if (f.Job && r.Job != *f.Job) return false;
    if (f.WorkOrder && r.WorkOrder != *f.WorkOrder) return false;
    if (f.Series && r.Series != *f.Series) return false;
    // Both sides are optionals here, so a row with no numeric serial never matches a filter that
    // gives one.
    if (f.Serial && r.Serial != f.Serial) return false;
    if (f.Channel && r.Channel != *f.Channel) return false;
    return true;
}

}  // namespace store
