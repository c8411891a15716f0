/*
 * Answers the records command from the plant database rather than from the station's own records.
 * AsksPlant scans the raw words before any parsing to decide whether RunPlantRecords takes the
 * command at all. RunPlantRecords then either reports how many station records still wait in the
 * outbox (--plant-status, through RunStatus) or queries the plant database with the usual record
 * filters, prints each record and ends with totals. Both paths hand their result object to Output,
 * which prints it only when the command finishes.
 */
#include "cli/PlantRecords.h"

#include <optional>
#include <vector>

#include "app/PlantForwarder.h"
#include "app/ProductionStats.h"
#include "app/RecordsSearch.h"
#include "cli/PlantOptions.h"
#include "cli/RecordsSelection.h"
#include "plant/PlantDatabase.h"
#include "store/RecordsFilter.h"

namespace cli {

namespace {

// The waiting count comes from the station's Log/ folder, so no database connection is made. A
// missing conninfo is not an error here; it only turns plantConfigured false and adds a hint to
// the human line.
int RunStatus(const Args& args, CommandContext& context) {
    Output& out = context.Out(args.Has("json"));
    app::PlantForwarder forwarder;
    std::string error;
    const auto waiting = forwarder.Waiting(context.programFolder + "Log/", &error);
    if (!waiting) return out.Fail(kExitFailed, "the records database: " + error);
    const std::string conninfo = PlantConninfo(args, context.settings);
    out.Result(JsonObject().Add("event", "result").Add("waiting", *waiting).Add("plantConfigured", !conninfo.empty()));
    out.Line(std::to_string(*waiting) + " records wait for the plant database" +
             (conninfo.empty() ? " (none is set: plant/conninfo or --plant)" : ""));
    return kExitOk;
}

}  // namespace

// Words after "--" are not options, so the scan stops there. The prefix test catches the joined
// form: "--plant=host=db" returns true, while "--plantx" does not.
bool AsksPlant(std::span<const std::string> words) {
    for (const std::string& word : words) {
        if (word == "--") break;
        if (word == "--plant" || word == "--plant-status" || word.rfind("--plant=", 0) == 0) return true;
    }
    return false;
}

int RunPlantRecords(std::span<const std::string> words, CommandContext& context) {
    static constexpr OptionSpec kOptions[] = {
        {"json"},          {"plant", true}, {"plant-status"},     {"date", true},   {"from", true},   {"to", true},
        {"station", true}, {"job", true},   {"work-order", true}, {"series", true}, {"serial", true}, {"channel", true},
    };
    const Args args = ParseArgs(words, kOptions);
    if (!args.positional.empty()) throw UsageError("records takes no arguments");
    // RunStatus ignores every filter, so each one given with --plant-status is refused rather than
    // silently dropped.
    if (args.Has("plant-status")) {
        for (const char* other : {"date", "from", "to", "station", "job", "work-order", "series", "serial", "channel"})
            if (args.Has(other)) throw UsageError(std::string("--plant-status takes no --") + other);
        return RunStatus(args, context);
    }
    const store::RecordsFilter filter = ParseRecordsSelection(args);
    const std::string conninfo = PlantConninfo(args, context.settings);
    Output& out = context.Out(args.Has("json"));
    plant::Database db;
    if (auto error = db.Connect(conninfo)) return out.Fail(kExitFailed, *error);
    std::vector<store::Row> rows;
    std::vector<bool> repeated;
    // Query may also fill repeated, one flag per row, for the good chips whose serial number
    // another good chip of their series also holds.
    if (auto error = db.Query(filter, rows, &repeated)) return out.Fail(kExitFailed, "the plant database: " + *error);

    std::vector<app::ChipRecord> records;
    records.reserve(rows.size());
    uint64_t repeats = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        records.push_back(app::RecordOfRow(rows[i]));
        // A row beyond the end of repeated counts as not repeated, so a shorter flag vector cannot
        // be read out of range.
        const bool repeat = i < repeated.size() && repeated[i];
        repeats += repeat;
        PrintRecord(out, records.back(), repeat);
    }
    // The totals are summed over the converted records. The JSON result gives counts, while the
    // human output gives FiguresText.
    const app::ProductionFigures figures = app::Summarise(records);
    out.Result(JsonObject()
                   .Add("event", "result")
                   .Add("good", unsigned{figures.Total.Good})
                   .Add("failed", unsigned{figures.Total.Failed})
                   .Add("records", static_cast<uint64_t>(rows.size()))
                   .Add("repeats", repeats)
                   .Add("source", "plant"));
    std::string text = app::FiguresText(figures);
    // FiguresText ends with a newline and Line adds its own, so the trailing one is dropped to
    // avoid a blank line.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    out.Line(text);
    // The repeats note appears only when at least one row was flagged.
    if (repeats)
        out.Line(std::to_string(repeats) + " good chips hold a serial number another good chip of their series holds");
    return kExitOk;
}

}  // namespace cli
