// `plant`: the plant database. `plant init CONNINFO` creates or upgrades
// its schema (and the roles, where the user may); `plant init --print-sql`
// prints that SQL for a DBA; `plant sync` sends the records waiting in the
// station's outbox; `plant series` makes, lists and ends the plant series
// (PlantSeriesCommand.cpp).
#include <chrono>
#include <iostream>

#include "app/PlantForwarder.h"
#include "cli/Commands.h"
#include "cli/PlantOptions.h"
#include "cli/PlantSeriesCommand.h"
#include "plant/PlantDatabase.h"
#include "plant/PlantSchema.h"

namespace cli {

// --plant wins over the plant/conninfo setting. An explicit but empty --plant is a usage error,
// while an empty setting simply yields an empty result, leaving each caller to decide whether a
// database is required.
std::string PlantConninfo(const Args& args, const app::Settings& settings) {
    const std::string conninfo = args.Has("plant") ? args.Value("plant") : settings.Text("plant/conninfo");
    if (args.Has("plant") && conninfo.empty()) throw UsageError("--plant needs a connection string");
    // CheckConninfo runs only on a non-empty string, and its message becomes the usage error.
    if (conninfo.empty()) return conninfo;
    if (auto error = plant::CheckConninfo(conninfo)) throw UsageError(*error);
    return conninfo;
}

namespace {

// positional[0] is "init" itself, so --print-sql expects exactly one positional and a real run
// expects two. The printed SQL goes straight to context.out, bypassing Output, so --json does not
// wrap it in events.
int RunInit(const Args& args, CommandContext& context) {
    Output& out = context.Out(args.Has("json"));
    if (args.Has("print-sql")) {
        if (args.positional.size() != 1) throw UsageError("plant init --print-sql takes no connection string");
        context.out << plant::PrintedSql();
        return kExitOk;
    }
    if (args.positional.size() != 2) throw UsageError("plant init takes one CONNINFO");
    const std::string& conninfo = args.positional[1];
    if (auto error = plant::CheckConninfo(conninfo)) throw UsageError(*error);
    plant::Database db;
    // A failed connection ends the command with kExitFailed before any schema work starts.
    if (auto error = db.Connect(conninfo)) return out.Fail(kExitFailed, *error);
    std::vector<std::string> notes;
    // Init fills notes even when it fails. They are printed before the error, so the steps already
    // done are still shown.
    const auto error = db.Init(notes);
    for (const std::string& note : notes) {
        out.Line(note);
        // Each note is written both ways; Output keeps only the form that matches --json.
        out.Event(JsonObject().Add("event", "note").Add("text", note));
    }
    if (error) return out.Fail(kExitFailed, "plant init: " + *error);
    out.Result(JsonObject().Add("event", "result").Add("schemaVersion", plant::kPlantSchemaVersion));
    return kExitOk;
}

// Unlike records, sync refuses an empty conninfo. Passing time_point::max() as the deadline sets
// no time limit from here.
int RunSync(const Args& args, CommandContext& context) {
    Output& out = context.Out(args.Has("json"));
    if (args.positional.size() != 1) throw UsageError("plant sync takes no arguments");
    const std::string conninfo = PlantConninfo(args, context.settings);
    if (conninfo.empty()) throw UsageError("no plant database: set plant/conninfo or give --plant CONNINFO");
    app::PlantForwarder forwarder;
    const auto outcome =
        forwarder.Forward(conninfo, context.programFolder + "Log/", std::chrono::steady_clock::time_point::max());
    for (const std::string& note : outcome.Notes) out.Log(note);
    // An unknown waiting count becomes -1 in JSON and "unknown" in the line. For example, with 5
    // sent and Waiting empty, this prints "5 records sent, unknown waiting".
    const int64_t waiting = outcome.Waiting.value_or(-1);
    out.Result(JsonObject().Add("event", "result").Add("sent", outcome.Sent).Add("waiting", waiting));
    out.Line(std::to_string(outcome.Sent) + " records sent, " +
             (outcome.Waiting ? std::to_string(waiting) : std::string("unknown")) + " waiting");
    // The result is stored before the error, so the counts of a partial sync still reach the
    // result event.
    if (outcome.Error) return out.Fail(kExitFailed, *outcome.Error);
    return kExitOk;
}

}  // namespace

// A single option table serves every plant subcommand, so options that belong to another
// subcommand must be refused by hand after parsing. series is dispatched before that check because
// create uses those options.
int RunPlant(std::span<const std::string> words, CommandContext& context) {
    static constexpr OptionSpec kOptions[] = {{"json"},       {"print-sql"},  {"plant", true},   {"first", true},
                                              {"last", true}, {"step", true}, {"address", true}, {"big-endian"}};
    const Args args = ParseArgs(words, kOptions);
    if (args.positional.empty()) throw UsageError("plant takes init, sync or series");
    if (args.positional[0] == "series") return RunPlantSeries(args, context);
    for (const char* option : kPlantSeriesOptions)
        if (args.Has(option)) throw UsageError(std::string("--") + option + " belongs to plant series create");
    if (args.positional[0] == "init") {
        // init takes its connection string only as a positional argument, never through --plant or
        // the setting.
        if (args.Has("plant")) throw UsageError("plant init takes its CONNINFO as an argument");
        return RunInit(args, context);
    }
    if (args.positional[0] == "sync") {
        if (args.Has("print-sql")) throw UsageError("--print-sql is plant init's and plant series'");
        return RunSync(args, context);
    }
    throw UsageError("unknown plant command '" + args.positional[0] + "'");
}

}  // namespace cli
