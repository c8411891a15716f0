/*
 * Command-line selection options are turned into a records filter here, and one chip record is
 * printed as both a JSON event and a text line. ParseRecordsSelection checks each option as it
 * copies it and throws UsageError on the first bad one. It leaves every unset field empty, and
 * whether to default to today is left to its callers. PrintRecord writes the same record both
 * ways; the optional repeat flag is shown only when given.
 */
#include "cli/RecordsSelection.h"

#include <string>

#include "cli/Json.h"
#include "kit/CalendarText.h"
#include "protocol/ChannelNumber.h"

namespace cli {

store::RecordsFilter ParseRecordsSelection(const Args& args) {
    store::RecordsFilter f;
    // --date is shorthand for a single day, so it cannot be combined with either bound.
    if (args.Has("date") && (args.Has("from") || args.Has("to")))
        throw UsageError("--date and --from/--to exclude each other");
    if (args.Has("date")) {
        const std::string date = args.Value("date");
        if (!kit::IsCalendarDate(date)) throw UsageError("--date " + date + ": not a date of the calendar YYYY-MM-DD");
        // A date sets both bounds to the same YYYY-MM-DD text, selecting that whole day.
        f.From = f.To = date;
    }
    // Bounds are looser than --date: a time of day, with or without seconds, may follow the date.
    for (const char* bound : {"from", "to"}) {
        if (!args.Has(bound)) continue;
        const std::string text = args.Value(bound);
        if (!kit::IsCalendarTime(text))
            throw UsageError(std::string("--") + bound + " " + text +
                             ": not a time of the calendar YYYY-MM-DD[THH:MM[:SS]]");
        (bound[0] == 'f' ? f.From : f.To) = text;
    }
    if (args.Has("station")) f.Station = args.Value("station");
    if (args.Has("job")) f.Job = args.Value("job");
    if (args.Has("work-order")) f.WorkOrder = args.Value("work-order");
    if (args.Has("series")) f.Series = args.Value("series");
    if (args.Has("serial")) f.Serial = ParseNumberOption("serial", args.Value("serial"));
    if (args.Has("channel")) {
        const uint32_t channel = ParseNumberOption("channel", args.Value("channel"));
        // Zero is refused as well as numbers above kChannelCount; the parsed value is unsigned, so
        // it cannot be negative.
        if (channel < 1 || channel > protocol::kChannelCount)
            throw UsageError("--channel " + args.Value("channel") + ": not a channel 1..4");
        f.Channel = static_cast<int>(channel);
    }
    return f;
}

void PrintRecord(Output& out, const app::ChipRecord& r, std::optional<bool> repeat) {
    JsonObject event = JsonObject()
                           .Add("event", "record")
                           .Add("time", r.Time)
                           .Add("channel", r.Channel)
                           .Add("station", r.Station)
                           .Add("operation", r.Operation)
                           .Add("result", r.Good ? "OK" : "NG")
                           .Add("serial", r.Serial)
                           .Add("series", r.Series)
                           .Add("chip", r.Chip)
                           .Add("image", r.ImageFile)
                           .Add("job", r.Job)
                           .Add("workOrder", r.WorkOrder)
                           .Add("operator", r.Operator)
                           .Add("port", r.Port)
                           .Add("message", r.Message)
                           .Add("uuid", r.Uuid);
    // When repeat is absent, the event has no repeat key at all, rather than a false one.
    if (repeat) event.Add("repeat", *repeat);
    out.Event(event);
    // An empty station prints as "-", so the text columns stay in place. Other empty fields are
    // simply left off the line.
    std::string line = r.Time + "  channel " + std::to_string(r.Channel) + "  station " +
                       (r.Station.empty() ? "-" : r.Station) + "  " + r.Operation + " " + (r.Good ? "OK" : "NG");
    if (!r.Serial.empty()) line += "  serial " + r.Serial;
    if (!r.Series.empty()) line += "  series " + r.Series;
    if (!r.Chip.empty()) line += "  chip " + r.Chip;
    if (!r.Job.empty()) line += "  job " + r.Job;
    if (!r.WorkOrder.empty()) line += "  work order " + r.WorkOrder;
    if (!r.Operator.empty()) line += "  operator " + r.Operator;
    // Only a repeat given as true marks the line; false and absent both leave it unmarked.
    if (repeat && *repeat) line += "  REPEATED SERIAL";
    out.Line(line);
}

}  // namespace cli
