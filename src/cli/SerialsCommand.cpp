// `serials`: the station's serial ledger. Lists each series with its next
// number, its last, how many values were taken and which were burned (taken
// and in no good chip) with the reason; `serials end NAME` ends a series.

#include "cli/Args.h"
#include "cli/Commands.h"
#include "image/Checksum.h"
#include "ledger/Ledger.h"

namespace cli {

namespace {

// A number series' next number; a list series' next line.
std::string NextText(const ledger::SeriesSummary& s) {
    // A series with no next value gives "", so the JSON event carries an empty "next".
    if (!s.Next) return {};
    // A non-empty list file decides the form: a number series shows its next value in hex, a list
    // series the line it reads next.
    return s.Definition.ListFile.empty() ? image::Hex8(*s.Next) : "line " + std::to_string(*s.Next);
}

// Writes one series as a `series` event and a line, then one `burned` event and one indented line
// for each burned value, in the summary's order.
void Print(Output& out, const ledger::SeriesSummary& s) {
    const ledger::Scheme& d = s.Definition;
    JsonObject object;
    object.Add("event", "series").Add("series", d.Series).Add("address", image::Hex8(d.Address)).Add("step", d.Step);
    object.Add("bigEndian", d.BigEndian).Add("next", NextText(s));
    object.Add("last", d.Last ? image::Hex8(*d.Last) : std::string());
    object.Add("taken", s.Taken).Add("good", s.Good).Add("burned", static_cast<uint64_t>(s.BurnedValues.size()));
    if (s.Remaining) object.Add("remaining", *s.Remaining);
    object.Add("list", d.ListFile).Add("plant", d.Plant).Add("ended", s.Ended);
    out.Event(object);
    // The line says "none" where the JSON fields are left empty, for a missing next or last value.
    std::string line = d.Series + ": next " + (s.Next ? NextText(s) : std::string("none")) + ", last " +
                       (d.Last ? image::Hex8(*d.Last) : std::string("none")) + ", taken " + std::to_string(s.Taken) +
                       ", good " + std::to_string(s.Good) + ", burned " + std::to_string(s.BurnedValues.size());
    if (s.Remaining) line += ", " + std::to_string(*s.Remaining) + " left";
    if (!d.ListFile.empty()) line += ", list " + d.ListFile;
    if (d.Plant) line += ", plant series";
    if (s.Ended) line += ", ended";
    out.Line(line);
    for (const ledger::Burned& b : s.BurnedValues) {
        out.Event(
            JsonObject().Add("event", "burned").Add("series", d.Series).Add("value", b.Text).Add("reason", b.Reason));
        out.Line("  burned " + b.Text + ": " + b.Reason);
    }
}

}  // namespace

int RunSerials(std::span<const std::string> words, CommandContext& context) {
    static constexpr OptionSpec kOptions[] = {{"json"}, {"series", true}, {"plant", true}};
    const Args args = ParseArgs(words, kOptions);
    Output& out = context.Out(args.Has("json"));
    // --plant hands the whole command to the plant database's listing before the station's ledger
    // is opened; --json has already picked the output.
    if (args.Has("plant")) return RunPlantSerials(args, context);
    ledger::Ledger ledger;
    // The ledger is read from the program folder's Log folder; an error from Open stops the
    // command with a usage exit and no listing.
    if (auto error = ledger.Open(context.programFolder + "Log/"))
        return out.Fail(kExitUsage, "the serial ledger cannot be read: " + *error);
    if (!args.positional.empty()) {
        // Exactly two words, "end" and the series' name, are accepted; any other positional word
        // is a usage error.
        if (args.positional[0] != "end" || args.positional.size() != 2)
            throw UsageError("serials takes no arguments, or end NAME");
        // The series to end is named only by the positional word, so a --series beside it is
        // refused rather than ignored.
        if (args.Has("series")) throw UsageError("serials end takes the series as its argument");
        if (auto error = ledger.End(args.positional[1])) return out.Fail(kExitUsage, *error);
        out.Line("series " + args.positional[1] + " ended");
        out.Result(JsonObject().Add("event", "result").Add("ended", args.positional[1]));
        return kExitOk;
    }
    size_t shown = 0;
    for (const ledger::SeriesSummary& s : ledger.List()) {
        // --series keeps only the series whose name matches exactly; without it every series in
        // the ledger is printed.
        if (args.Has("series") && s.Definition.Series != args.Value("series")) continue;
        Print(out, s);
        ++shown;
    }
    // Asking for a series that is not there fails, whereas an empty ledger with no filter succeeds
    // with "no series" and a result of 0.
    if (args.Has("series") && shown == 0) return out.Fail(kExitUsage, "no series " + args.Value("series"));
    if (shown == 0) out.Line("no series");
    out.Result(JsonObject().Add("event", "result").Add("series", static_cast<uint64_t>(shown)));
    return kExitOk;
}

}  // namespace cli
