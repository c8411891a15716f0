#pragma once
// The records a `records` command selects, from its options: --date,
// --from/--to, --station, --job, --work-order, --serial (decimal or 0x hex)
// and --channel. The station's records and the plant database's take the
// same selection.
#include "cli/Args.h"
#include "store/RecordsFilter.h"

namespace cli {

// Throws UsageError for a malformed or contradictory selection; no option
// given selects every record.
store::RecordsFilter ParseRecordsSelection(const Args& args);

}  // namespace cli
