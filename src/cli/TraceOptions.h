#pragma once
// The traceability a command's records carry, given on its command line:
// --station NAME, --operator NAME, --work-order NUMBER. Each wins, for that
// command, over the setting station/name and over a scanned code. And
// where the records go besides the station: --plant CONNINFO, over the
// setting plant/conninfo.
#include <optional>
#include <string>

#include "app/MainForm.h"
#include "cli/Args.h"
#include "plant/PlantDatabase.h"

namespace cli {

inline constexpr OptionSpec kTraceOptionSpecs[] = {
    {"station", true}, {"operator", true}, {"work-order", true}, {"plant", true}};

struct TraceOptions {
    std::optional<std::string> station, operatorName, workOrder, plant;
};

// Throws UsageError for a value holding a control character or longer than
// a scanned code may be.
inline TraceOptions ParseTraceOptions(const Args& args) {
    const auto take = [&args](const char* name) -> std::optional<std::string> {
        if (!args.Has(name)) return std::nullopt;
        const std::string value = args.Value(name);
        if (value.size() > app::kMaxJobCodeLength)
            throw UsageError(std::string("--") + name + ": longer than " + std::to_string(app::kMaxJobCodeLength) +
                             " characters");
        for (char c : value)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                throw UsageError(std::string("--") + name + ": holds a control character");
        return value;
    };
    std::optional<std::string> plant;
    if (args.Has("plant")) {
        plant = args.Value("plant");
        if (plant->empty()) throw UsageError("--plant needs a connection string");
        if (auto error = plant::CheckConninfo(*plant)) throw UsageError(*error);
    }
    return {take("station"), take("operator"), take("work-order"), plant};
}

inline void ApplyTraceOptions(app::MainForm& form, const TraceOptions& options) {
    if (options.station) form.Trace.Station = *options.station;
    if (options.operatorName) form.Trace.Operator = *options.operatorName;
    if (options.workOrder) form.Trace.WorkOrder = *options.workOrder;
    if (options.plant) form.UsePlant(*options.plant);
}

}  // namespace cli
