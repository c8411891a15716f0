// `records`: the production figures of a day's chip records (every file
// of the day) or of one records file.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/ProductionStats.h"
#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/PlantRecords.h"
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
    if (AsksPlant(words)) return RunPlantRecords(words, context);
    static constexpr OptionSpec kOptions[] = {{"json"}, {"date", true}, {"file", true}};
    const Args args = ParseArgs(words, kOptions);
    if (!args.positional.empty()) throw UsageError("records takes no arguments");
    if (args.Has("date") && args.Has("file")) throw UsageError("--date and --file exclude each other");
    Output& out = context.Out(args.Has("json"));

    // One file, or every file of the day (a day whose columns changed
    // goes on in records-DATE-2.csv, ...).
    std::vector<std::string> paths;
    if (args.Has("file")) {
        paths.push_back(args.Value("file"));
    } else {
        const std::string date = args.Has("date") ? args.Value("date") : Today();
        if (!IsDate(date)) throw UsageError("--date " + date + ": not a date YYYY-MM-DD");
        const std::string folder = context.programFolder + "Log/";
        paths = app::DayRecordsFiles(folder, date);
        if (paths.empty()) paths.push_back(folder + app::RecordsFileName(date));  // its error names it
    }
    app::RecordsFile all;
    std::vector<std::string> fileLines;
    for (const std::string& path : paths) {
        std::string error;
        const auto file = app::ReadRecordsFile(path, error);
        if (!file) return out.Fail(kExitUsage, error);  // missing or unreadable
        out.Event(JsonObject()
                      .Add("event", "file")
                      .Add("path", path)
                      .Add("records", static_cast<uint64_t>(file->Records.size()))
                      .Add("skippedRows", static_cast<uint64_t>(file->SkippedRows)));
        fileLines.push_back(path + ": " + std::to_string(file->Records.size()) + " records" +
                            (file->SkippedRows ? ", " + std::to_string(file->SkippedRows) + " rows skipped" : ""));
        all.Records.insert(all.Records.end(), file->Records.begin(), file->Records.end());
        all.SkippedRows += file->SkippedRows;
    }
    const app::ProductionFigures figures = app::Summarise(all.Records);

    for (protocol::ChannelNumber n : protocol::kAllChannels)
        out.Event(Figures("channel", figures.Channels[n.Index()]).Add("channel", n.Value()));
    out.Event(Figures("total", figures.Total));
    // The totals again in the result, the command's last line; path is the
    // day's first file.
    out.Result(Figures("result", figures.Total)
                   .Add("path", paths.front())
                   .Add("records", static_cast<uint64_t>(all.Records.size()))
                   .Add("skippedRows", static_cast<uint64_t>(all.SkippedRows))
                   .Add("files", static_cast<uint64_t>(paths.size())));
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

    for (const std::string& line : fileLines) out.Line(line);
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
