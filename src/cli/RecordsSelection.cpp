#include "cli/RecordsSelection.h"

#include <string>

#include "cli/Json.h"
#include "protocol/ChannelNumber.h"

namespace cli {

namespace {

bool IsDigits(const std::string& text, size_t at, size_t count) {
    if (text.size() < at + count) return false;
    for (size_t i = at; i < at + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// YYYY-MM-DD and nothing else: the date becomes part of a path.
bool IsDate(const std::string& text) {
    return text.size() == 10 && text[4] == '-' && text[7] == '-' && IsDigits(text, 0, 4) && IsDigits(text, 5, 2) &&
           IsDigits(text, 8, 2);
}

// A bound of --from or --to: YYYY-MM-DD, optionally THH:MM and :SS.
bool IsTimeBound(const std::string& text) {
    if (text.size() == 10) return IsDate(text);
    if (!IsDate(text.substr(0, 10)) || text[10] != 'T' || !IsDigits(text, 11, 2) || text.size() < 16 ||
        text[13] != ':' || !IsDigits(text, 14, 2))
        return false;
    return text.size() == 16 || (text.size() == 19 && text[16] == ':' && IsDigits(text, 17, 2));
}

}  // namespace

store::RecordsFilter ParseRecordsSelection(const Args& args) {
    store::RecordsFilter f;
    if (args.Has("date") && (args.Has("from") || args.Has("to")))
        throw UsageError("--date and --from/--to exclude each other");
    if (args.Has("date")) {
        const std::string date = args.Value("date");
        if (!IsDate(date)) throw UsageError("--date " + date + ": not a date YYYY-MM-DD");
        f.From = f.To = date;
    }
    for (const char* bound : {"from", "to"}) {
        if (!args.Has(bound)) continue;
        const std::string text = args.Value(bound);
        if (!IsTimeBound(text))
            throw UsageError(std::string("--") + bound + " " + text + ": not a time YYYY-MM-DD[THH:MM[:SS]]");
        (bound[0] == 'f' ? f.From : f.To) = text;
    }
    if (args.Has("station")) f.Station = args.Value("station");
    if (args.Has("job")) f.Job = args.Value("job");
    if (args.Has("work-order")) f.WorkOrder = args.Value("work-order");
    if (args.Has("series")) f.Series = args.Value("series");
    if (args.Has("serial")) f.Serial = ParseNumberOption("serial", args.Value("serial"));
    if (args.Has("channel")) {
        const uint32_t channel = ParseNumberOption("channel", args.Value("channel"));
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
    if (repeat) event.Add("repeat", *repeat);
    out.Event(event);
    std::string line = r.Time + "  channel " + std::to_string(r.Channel) + "  station " +
                       (r.Station.empty() ? "-" : r.Station) + "  " + r.Operation + " " + (r.Good ? "OK" : "NG");
    if (!r.Serial.empty()) line += "  serial " + r.Serial;
    if (!r.Series.empty()) line += "  series " + r.Series;
    if (!r.Chip.empty()) line += "  chip " + r.Chip;
    if (!r.Job.empty()) line += "  job " + r.Job;
    if (!r.WorkOrder.empty()) line += "  work order " + r.WorkOrder;
    if (!r.Operator.empty()) line += "  operator " + r.Operator;
    if (repeat && *repeat) line += "  REPEATED SERIAL";
    out.Line(line);
}

}  // namespace cli
