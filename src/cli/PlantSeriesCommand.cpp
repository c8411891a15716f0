/*
 * Runs the plant series subcommands and the plant side of the serials command against the plant
 * database. RunPlantSeries dispatches on the word after "series". Each subcommand checks its
 * arguments first and answers --print-sql by writing the SQL to context.out without connecting;
 * otherwise it connects, acts, then prints a human line and a JSON event or result. Failures the
 * database marks as refused exit with the usage status, and all others exit as failed.
 * RunPlantSerials lists plant series in the station ledger's format, or ends one.
 */
#include "cli/PlantSeriesCommand.h"

#include <cstdio>

#include "cli/PlantOptions.h"
#include "plant/PlantDatabase.h"
#include "plant/PlantSeries.h"

namespace cli {

namespace {

// Prints at least eight upper-case hex digits and more when the value is wider: 0x1A gives
// "0x0000001A", 0x123456789 gives "0x123456789". 24 bytes fit "0x", sixteen digits and the
// terminator.
std::string Hex8(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

// The connection string a series command needs.
std::string NeededConninfo(const Args& args, CommandContext& context) {
    // Series commands cannot run without a database, so an empty conninfo from both sources
    // becomes a usage error here.
    const std::string conninfo = PlantConninfo(args, context.settings);
    if (conninfo.empty()) throw UsageError("no plant database: set plant/conninfo or give --plant CONNINFO");
    return conninfo;
}

// Maps a database failure to an exit status: a refusal becomes kExitUsage, anything else becomes
// kExitFailed, with the failure's text as the message.
int Refused(Output& out, const plant::Failure& failure) {
    return out.Fail(failure.Refused ? kExitUsage : kExitFailed, failure.Text);
}

// The positionals are "series create NAME". --first and --address are required; --last and --step
// are optional and leave the definition's defaults when absent.
int RunCreate(const Args& args, CommandContext& context) {
    Output& out = context.Out(args.Has("json"));
    if (args.positional.size() != 3) throw UsageError("plant series create takes one NAME");
    if (!args.Has("first")) throw UsageError("plant series create needs --first N");
    if (!args.Has("address")) throw UsageError("plant series create needs --address A");
    plant::SeriesDefinition d;
    d.Name = args.positional[2];
    d.First = ParseNumberOption("first", args.Value("first"));
    if (args.Has("last")) d.Last = ParseNumberOption("last", args.Value("last"));
    if (args.Has("step")) d.Step = ParseNumberOption("step", args.Value("step"));
    d.Address = ParseNumberOption("address", args.Value("address"));
    d.BigEndian = args.Has("big-endian");
    // The definition is validated before --print-sql is honoured, so even printed SQL is only ever
    // produced for a definition that passes the check.
    if (auto error = plant::SeriesDefinitionError(d)) throw UsageError(*error);
    if (args.Has("print-sql")) {
        context.out << plant::CreateSeriesSql(d);
        return kExitOk;
    }
    plant::Database db;
    if (auto error = db.Connect(NeededConninfo(args, context))) return out.Fail(kExitFailed, *error);
    if (auto failure = db.CreateSeries(d)) return Refused(out, *failure);
    // The human line shows addresses and serials in hex, and says little-endian explicitly when
    // --big-endian was not given.
    out.Line("plant series " + d.Name + " created: first " + Hex8(d.First) +
             (d.Last ? ", last " + Hex8(*d.Last) : std::string()) + ", step " + std::to_string(d.Step) + ", address " +
             Hex8(d.Address) + (d.BigEndian ? ", big-endian" : ", little-endian"));
    out.Result(JsonObject().Add("event", "result").Add("series", d.Name).Add("created", true));
    return kExitOk;
}

// The positionals are "series list", so any extra word is refused.
int RunList(const Args& args, CommandContext& context) {
    Output& out = context.Out(args.Has("json"));
    if (args.positional.size() != 2) throw UsageError("plant series list takes no arguments");
    if (args.Has("print-sql")) {
        context.out << plant::ListSeriesSql();
        return kExitOk;
    }
    plant::Database db;
    if (auto error = db.Connect(NeededConninfo(args, context))) return out.Fail(kExitFailed, *error);
    std::vector<plant::SeriesState> series;
    if (auto error = db.ListSeries(series)) return out.Fail(kExitFailed, "the plant database: " + *error);
    for (const plant::SeriesState& s : series) {
        const plant::SeriesDefinition& d = s.Definition;
        // The JSON event carries the numbers as plain numbers, while the human line below shows
        // them in hex.
        JsonObject event = JsonObject()
                               .Add("event", "series")
                               .Add("name", d.Name)
                               .Add("address", uint64_t{d.Address})
                               .Add("bigEndian", d.BigEndian)
                               .Add("step", uint64_t{d.Step})
                               .Add("first", uint64_t{d.First});
        // last appears only for a bounded series and remaining only when it is known; next,
        // leased, ended and createdAt are always present.
        if (d.Last) event.Add("last", uint64_t{*d.Last});
        event.Add("next", s.Next).Add("leased", s.Leased);
        if (s.Remaining) event.Add("remaining", *s.Remaining);
        out.Event(event.Add("ended", s.Ended).Add("createdAt", s.CreatedAt));
        std::string line = d.Name + "  first " + Hex8(d.First) + "  last " + (d.Last ? Hex8(*d.Last) : "-") +
                           "  step " + std::to_string(d.Step) + "  address " + Hex8(d.Address) +
                           (d.BigEndian ? " big-endian" : " little-endian") + "  next " +
                           Hex8(static_cast<uint64_t>(s.Next)) + "  leased " + std::to_string(s.Leased);
        if (s.Remaining) line += "  remaining " + std::to_string(*s.Remaining);
        if (s.Ended) line += "  ended";
        out.Line(line);
    }
    // With no series at all, the human output still says so, and the JSON result carries a count
    // of 0.
    if (series.empty()) out.Line("no plant series");
    out.Result(JsonObject().Add("event", "result").Add("series", static_cast<uint64_t>(series.size())));
    return kExitOk;
}

// The name is validated before --print-sql, so SQL is only printed for a valid name.
int RunEnd(const Args& args, CommandContext& context) {
    Output& out = context.Out(args.Has("json"));
    if (args.positional.size() != 3) throw UsageError("plant series end takes one NAME");
    const std::string& name = args.positional[2];
    if (auto error = plant::SeriesNameError(name)) throw UsageError(*error);
    if (args.Has("print-sql")) {
        context.out << plant::EndSeriesSql(name);
        return kExitOk;
    }
    plant::Database db;
    if (auto error = db.Connect(NeededConninfo(args, context))) return out.Fail(kExitFailed, *error);
    if (auto failure = db.EndSeries(name)) return Refused(out, *failure);
    out.Line("plant series " + name + " ended: no station leases from it any more");
    out.Result(JsonObject().Add("event", "result").Add("series", name).Add("ended", true));
    return kExitOk;
}

}  // namespace

// The database is required before the arguments are checked, so a missing conninfo is reported
// even when the arguments are also wrong. With no positionals it lists; "end NAME" ends a series.
int RunPlantSerials(const Args& args, CommandContext& context) {
    Output& out = context.Out(args.Has("json"));
    const std::string conninfo = NeededConninfo(args, context);
    plant::Database db;
    if (!args.positional.empty()) {
        if (args.positional[0] != "end" || args.positional.size() != 2)
            throw UsageError("serials takes no arguments, or end NAME");
        // end names its series positionally, so the --series filter has no meaning there.
        if (args.Has("series")) throw UsageError("serials end takes the series as its argument");
        const std::string& name = args.positional[1];
        if (auto error = plant::SeriesNameError(name)) throw UsageError(*error);
        if (auto error = db.Connect(conninfo)) return out.Fail(kExitFailed, *error);
        if (auto failure = db.EndSeries(name)) return Refused(out, *failure);
        out.Line("plant series " + name + " ended");
        out.Result(JsonObject().Add("event", "result").Add("ended", name));
        return kExitOk;
    }
    if (auto error = db.Connect(conninfo)) return out.Fail(kExitFailed, *error);
    std::vector<plant::SeriesState> series;
    if (auto error = db.ListSeries(series)) return out.Fail(kExitFailed, "the plant database: " + *error);
    size_t shown = 0;
    for (const plant::SeriesState& s : series) {
        const plant::SeriesDefinition& d = s.Definition;
        if (args.Has("series") && d.Name != args.Value("series")) continue;
        ++shown;
        // The station's ledger lists its series alike (SerialsCommand.cpp).
        const bool usedUp = s.Remaining && *s.Remaining == 0;
        // next is left empty when the series has ended, is used up, or its next value no longer
        // fits in 32 bits. For example, Next 0x100000000 shows as "none".
        const std::string next = s.Ended || usedUp || s.Next > 0xFFFFFFFFLL ? std::string() : Hex8(s.Next);
        JsonObject object;
        // Unlike RunList, address, next and last are hex strings here, matching the station
        // ledger's series events. "plant": true tells these series apart from the station's own.
        object.Add("event", "series").Add("series", d.Name).Add("address", Hex8(d.Address)).Add("step", d.Step);
        object.Add("bigEndian", d.BigEndian).Add("next", next).Add("last", d.Last ? Hex8(*d.Last) : std::string());
        object.Add("leased", s.Leased);
        if (s.Remaining) object.Add("remaining", *s.Remaining);
        out.Event(object.Add("plant", true).Add("ended", s.Ended));
        std::string line = d.Name + ": next " + (next.empty() ? std::string("none") : next) + ", last " +
                           (d.Last ? Hex8(*d.Last) : std::string("none")) + ", leased " + std::to_string(s.Leased);
        if (s.Remaining) line += ", " + std::to_string(*s.Remaining) + " left";
        line += ", plant series";
        if (s.Ended) line += ", ended";
        out.Line(line);
    }
    // A filter that matched nothing is a usage error; with no filter, an empty list is just a
    // line.
    if (args.Has("series") && shown == 0) return out.Fail(kExitUsage, "no plant series " + args.Value("series"));
    if (shown == 0) out.Line("no plant series");
    out.Result(JsonObject().Add("event", "result").Add("series", static_cast<uint64_t>(shown)));
    return kExitOk;
}

// positional[0] is "series". Create-only options are refused for every other subcommand before
// dispatch, so list and end never silently ignore them.
int RunPlantSeries(const Args& args, CommandContext& context) {
    if (args.positional.size() < 2) throw UsageError("plant series takes create, list or end");
    const std::string& what = args.positional[1];
    if (what != "create")
        for (const char* option : kPlantSeriesOptions)
            if (args.Has(option)) throw UsageError(std::string("--") + option + " belongs to plant series create");
    if (what == "create") return RunCreate(args, context);
    if (what == "list") return RunList(args, context);
    if (what == "end") return RunEnd(args, context);
    throw UsageError("unknown plant series command '" + what + "'");
}

}  // namespace cli
