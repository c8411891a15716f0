// `records`: the production figures of a day's chip records.
#include <cstdio>
#include <ostream>

#include "app/ProductionStats.h"
#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "kit/System.h"

namespace cli {

namespace {

// YYYY-MM-DD and nothing else: the date becomes part of a path.
bool IsDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    const std::tm local = kit::LocalTime(now);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

double OneDecimal(double value) { return static_cast<double>(static_cast<int64_t>(value * 10 + 0.5)) / 10; }

JsonObject Figures(const char* event, const app::YieldFigures& f) {
    return JsonObject()
        .Add("event", event)
        .Add("good", unsigned{f.Good})
        .Add("failed", unsigned{f.Failed})
        .Add("yieldPercent", OneDecimal(f.YieldPercent()));
}

}  // namespace

int RunRecords(std::span<const std::string> words, CommandContext& context) {
    static constexpr OptionSpec kOptions[] = {{"json"}, {"date", true}, {"file", true}};
    const Args args = ParseArgs(words, kOptions);
    if (!args.positional.empty()) throw UsageError("records takes no arguments");
    if (args.Has("date") && args.Has("file")) throw UsageError("--date and --file exclude each other");
    Output& out = context.Out(args.Has("json"));

    std::string path = args.Value("file");
    if (path.empty()) {
        const std::string date = args.Has("date") ? args.Value("date") : Today();
        if (!IsDate(date)) throw UsageError("--date " + date + ": not a date YYYY-MM-DD");
        path = context.programFolder + "Log/" + app::RecordsFileName(date);
    }
    std::string error;
    const auto file = app::ReadRecordsFile(path, error);
    if (!file) return out.Fail(kExitUsage, error);  // missing or unreadable
    const app::ProductionFigures figures = app::Summarise(file->Records);

    out.Event(JsonObject()
                  .Add("event", "file")
                  .Add("path", path)
                  .Add("records", static_cast<uint64_t>(file->Records.size()))
                  .Add("skippedRows", static_cast<uint64_t>(file->SkippedRows)));
    for (protocol::ChannelNumber n : protocol::kAllChannels)
        out.Event(Figures("channel", figures.Channels[n.Index()]).Add("channel", n.Value()));
    out.Event(Figures("total", figures.Total));
    // The totals again in the result, the command's last line.
    out.Result(Figures("result", figures.Total)
                   .Add("path", path)
                   .Add("records", static_cast<uint64_t>(file->Records.size()))
                   .Add("skippedRows", static_cast<uint64_t>(file->SkippedRows)));
    for (size_t hour = 0; hour < figures.ChipsPerHour.size(); ++hour)
        if (figures.ChipsPerHour[hour])
            out.Event(JsonObject()
                          .Add("event", "hour")
                          .Add("hour", static_cast<uint64_t>(hour))
                          .Add("chips", unsigned{figures.ChipsPerHour[hour]}));
    for (const auto& [operation, f] : figures.OtherOperations)
        out.Event(JsonObject()
                      .Add("event", "operation")
                      .Add("operation", operation)
                      .Add("good", unsigned{f.Good})
                      .Add("failed", unsigned{f.Failed}));

    out.Line(path + ": " + std::to_string(file->Records.size()) + " records" +
             (file->SkippedRows ? ", " + std::to_string(file->SkippedRows) + " rows skipped" : ""));
    std::string text = app::FiguresText(figures);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    out.Line(text);
    for (size_t hour = 0; hour < figures.ChipsPerHour.size(); ++hour) {
        if (!figures.ChipsPerHour[hour]) continue;
        char line[48];
        std::snprintf(line, sizeof line, "%02zu:00  %u chips", hour, figures.ChipsPerHour[hour]);
        out.Line(line);
    }
    return kExitOk;
}

}  // namespace cli
