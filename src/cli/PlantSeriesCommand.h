#pragma once
// `plant series create|list|end`: the plant series whose numbers the
// stations lease in blocks. Each takes --plant CONNINFO (else the setting
// plant/conninfo) and --print-sql, which prints the SQL for a DBA instead
// of running it. `serials --plant` (RunPlantSerials, declared in
// Commands.h) lists the same series beside the station's own.
#include "cli/Args.h"
#include "cli/Commands.h"

namespace cli {

// The options `plant` parses for its series commands (the other plant
// commands refuse them).
inline constexpr const char* kPlantSeriesOptions[] = {"first", "last", "step", "address", "big-endian"};

// args.positional[0] is "series".
int RunPlantSeries(const Args& args, CommandContext& context);

}  // namespace cli
