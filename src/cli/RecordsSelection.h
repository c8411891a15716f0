#pragma once
// What the `records` commands share: the records they select, from its options: --date,
// --from/--to, --station, --job, --work-order, --series, --serial (decimal
// or 0x hex) and --channel. The station's records and the plant database's take the
// same selection.
#include <optional>

#include "app/ChipRecords.h"
#include "cli/Args.h"
#include "cli/Output.h"
#include "store/RecordsFilter.h"

namespace cli {

// Throws UsageError for a malformed or contradictory selection; no option
// given selects every record.
store::RecordsFilter ParseRecordsSelection(const Args& args);

// One record: a `record` event with --json, else a line. repeat (the plant
// database's records): whether another good chip holds its series and
// serial number, the key "repeat" and the words REPEATED SERIAL.
void PrintRecord(Output& out, const app::ChipRecord& r, std::optional<bool> repeat = std::nullopt);

}  // namespace cli
