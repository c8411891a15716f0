// `records`: the production figures of the station's chip records (the
// records database and the day files it does not hold, selected by date,
// station, job, work order, series, serial and channel) or of one records file;
// `records import` brings day files into the database, `records export`
// writes a selection as a records file.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/ProductionStats.h"
#include "app/RecordsSearch.h"
#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "kit/AtomicFile.h"
#include "cli/PlantRecords.h"
#include "cli/RecordsSelection.h"
#include "kit/System.h"

namespace cli {

namespace {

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

constexpr OptionSpec kSelectOptions[] = {{"json"},          {"date", true},    {"from", true},       {"to", true},
                                         {"station", true}, {"job", true},     {"work-order", true}, {"series", true},
                                         {"serial", true},  {"channel", true}, {"file", true},       {"list"},
                                         {"output", true}};

// The selection the options make. Without a date, a bound or another
// filter it is today's records, as the statistics window shows them.
app::RecordsFilter FilterOf(const Args& args) {
    app::RecordsFilter f = ParseRecordsSelection(args);
    const bool selects = f.From || f.To || f.Station || f.Job || f.WorkOrder || f.Series || f.Serial || f.Channel;
    if (!selects && !args.Has("file")) f.From = f.To = Today();
    return f;
}

// The selected records: the one file of --file, else the program folder's
// database and day files. A selection of one day that finds no source at
// all names the day's file in its error, as reading it would.
std::optional<std::string> Select(const Args& args, CommandContext& context, const app::RecordsFilter& filter,
                                  app::FoundRecords& found, std::string& firstPath) {
    if (args.Has("file")) {
        firstPath = args.Value("file");
        return app::FindInFile(firstPath, filter, found);
    }
    const std::string folder = context.programFolder + "Log/";
    if (auto error = app::FindRecords(folder, filter, found)) return error;
    const std::string day = filter.From ? filter.From->substr(0, 10) : std::string();
    if (found.Sources.empty() && filter.From && filter.To && *filter.From == *filter.To && day.size() == 10)
        return "cannot open \"" + folder + app::RecordsFileName(day) + "\"";
    firstPath = found.Sources.empty() ? folder : found.Sources.front().path;
    return std::nullopt;
}

// `records import [--file FILE]`: the day files of the program folder (or
// the one file) into its database, each record once.
int RunImport(std::span<const std::string> words, CommandContext& context) {
    static constexpr OptionSpec kOptions[] = {{"json"}, {"file", true}};
    const Args args = ParseArgs(words, kOptions);
    if (!args.positional.empty()) throw UsageError("records import takes no arguments");
    Output& out = context.Out(args.Has("json"));
    const std::string folder = context.programFolder + "Log/";
    const std::vector<std::string> files =
        args.Has("file") ? std::vector<std::string>{args.Value("file")} : app::DayFilesInRange(folder, {});
    app::ImportedRecords imported;
    const std::optional<std::string> error = app::ImportRecords(folder, files, imported);
    for (const std::string& note : imported.notes) out.Line(note);
    if (error) return out.Fail(kExitUsage, *error);
    out.Line(std::to_string(imported.read) + " records in " + std::to_string(files.size()) +
             " files: " + std::to_string(imported.imported) + " imported" +
             (imported.database.empty() ? std::string() : " into " + imported.database) + ", " +
             std::to_string(imported.present) + " already in the records database");
    out.Result(JsonObject()
                   .Add("event", "result")
                   .Add("files", static_cast<uint64_t>(files.size()))
                   .Add("records", static_cast<uint64_t>(imported.read))
                   .Add("imported", static_cast<uint64_t>(imported.imported))
                   .Add("present", static_cast<uint64_t>(imported.present))
                   .Add("path", imported.database));
    return kExitOk;
}

// `records export --output OUT.csv [selection]`: the selected records as a
// records file (its header, one line each, the formula guard).
int RunExport(std::span<const std::string> words, CommandContext& context) {
    const Args args = ParseArgs(words, kSelectOptions);
    if (!args.positional.empty()) throw UsageError("records export takes no arguments");
    if (!args.Has("output") || args.Value("output").empty()) throw UsageError("records export needs --output FILE");
    Output& out = context.Out(args.Has("json"));
    const app::RecordsFilter filter = FilterOf(args);
    app::FoundRecords found;
    std::string firstPath;
    if (auto error = Select(args, context, filter, found, firstPath)) return out.Fail(kExitUsage, *error);
    std::string text = std::string(app::kRecordHeader) + "\r\n";
    for (const app::ChipRecord& r : found.Records) text += app::RecordLine(r);
    const std::string output = args.Value("output");
    if (auto error = kit::WriteFileAtomically(output, std::string_view(text)))
        return out.Fail(kExitUsage, "cannot write \"" + output + "\": " + *error);
    out.Line(std::to_string(found.Records.size()) + " records written to " + output);
    out.Result(JsonObject()
                   .Add("event", "result")
                   .Add("path", output)
                   .Add("records", static_cast<uint64_t>(found.Records.size())));
    return kExitOk;
}

}  // namespace

int RunRecords(std::span<const std::string> words, CommandContext& context) {
    if (AsksPlant(words)) return RunPlantRecords(words, context);
    if (!words.empty() && words.front() == "import") return RunImport(words.subspan(1), context);
    if (!words.empty() && words.front() == "export") return RunExport(words.subspan(1), context);
    const Args args = ParseArgs(words, kSelectOptions);
    if (!args.positional.empty()) throw UsageError("records takes no arguments but import or export");
    if (args.Has("output")) throw UsageError("--output belongs to records export");
    if (args.Has("file") && (args.Has("date") || args.Has("from") || args.Has("to")))
        throw UsageError(args.Has("date") ? "--date and --file exclude each other"
                                          : "--from and --to do not go with --file");
    Output& out = context.Out(args.Has("json"));
    const app::RecordsFilter filter = FilterOf(args);
    app::FoundRecords found;
    std::string firstPath;
    if (auto error = Select(args, context, filter, found, firstPath)) return out.Fail(kExitUsage, *error);

    // A day file that the database holds whole gives nothing to list.
    const bool withDatabase = !found.Sources.empty() && found.Sources.front().database;
    size_t files = 0;
    std::vector<std::string> sourceLines;
    for (const app::RecordsSource& source : found.Sources) {
        if (withDatabase && !source.database && !source.records && !source.skippedRows) continue;
        if (!source.database) ++files;
        out.Event(JsonObject()
                      .Add("event", source.database ? "database" : "file")
                      .Add("path", source.path)
                      .Add("records", static_cast<uint64_t>(source.records))
                      .Add("skippedRows", static_cast<uint64_t>(source.skippedRows)));
        sourceLines.push_back(source.path + ": " + std::to_string(source.records) + " records" +
                              (source.skippedRows ? ", " + std::to_string(source.skippedRows) + " rows skipped" : ""));
    }
    const app::ProductionFigures figures = app::Summarise(found.Records);

    for (const std::string& line : sourceLines) out.Line(line);
    if (args.Has("list") || filter.Serial)
        for (const app::ChipRecord& r : found.Records) PrintRecord(out, r);
    for (protocol::ChannelNumber n : protocol::kAllChannels)
        out.Event(Figures("channel", figures.Channels[n.Index()]).Add("channel", n.Value()));
    out.Event(Figures("total", figures.Total));
    // The totals again in the result, the command's last line; path is the
    // first source read.
    out.Result(Figures("result", figures.Total)
                   .Add("path", firstPath)
                   .Add("records", static_cast<uint64_t>(found.Records.size()))
                   .Add("skippedRows", static_cast<uint64_t>(found.SkippedRows))
                   .Add("files", static_cast<uint64_t>(files)));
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
