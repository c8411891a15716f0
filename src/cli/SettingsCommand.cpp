// `settings`: every setting's value and where it came from.
#include <ostream>

#include "app/Settings.h"
#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Output.h"

namespace cli {

namespace {

const char* StateName(kit::IniFileState state) {
    switch (state) {
        case kit::IniFileState::Read: return "read";
        case kit::IniFileState::Missing: return "missing";
        case kit::IniFileState::Unreadable: return "unreadable";
    }
    return "";
}

const char* TypeName(app::SettingType type) {
    switch (type) {
        case app::SettingType::Text: return "text";
        case app::SettingType::Bool: return "bool";
        case app::SettingType::Integer: return "integer";
    }
    return "";
}

void ReportFile(Output& out, const char* role, const app::SettingsFileState& file) {
    out.Event(
        JsonObject().Add("event", "file").Add("role", role).Add("path", file.path).Add("state", StateName(file.state)));
    const std::string path = file.path.empty() ? std::string("(no folder for it)") : file.path;
    out.Line(std::string(role) + " file: " + path + " (" + StateName(file.state) + ")");
}

}  // namespace

int RunSettings(std::span<const std::string> words, CommandContext& context) {
    static constexpr OptionSpec kOptions[] = {{"json"}};
    const Args args = ParseArgs(words, kOptions);
    if (!args.positional.empty()) throw UsageError("settings takes no arguments");
    Output& out = context.Out(args.Has("json"));
    const app::Settings& settings = context.settings;

    ReportFile(out, "user", settings.User);
    ReportFile(out, "station", settings.Station);
    for (const app::SettingKey& key : app::SettingKeys()) {
        const app::SettingValue& value = settings.Get(key.name);
        JsonObject event;
        event.Add("event", "setting")
            .Add("key", key.name)
            .Add("type", TypeName(key.type))
            .Add("value", value.text)
            .Add("source", app::SourceName(value.source));
        std::string where = "default";
        if (value.source != app::SettingSource::Default) {
            event.Add("file", value.file).Add("line", value.line);
            where = std::string(app::SourceName(value.source)) + " " + value.file + ":" + std::to_string(value.line);
        }
        out.Event(event);
        out.Line(std::string(key.name) + " = " + value.text + "  [" + where + "]");
    }
    for (const std::string& problem : settings.Problems) {
        out.Event(JsonObject().Add("event", "problem").Add("text", problem));
        if (!out.Json()) context.err << "rombexzoz-cli: " << problem << '\n';
    }
    out.Result(JsonObject()
                   .Add("event", "result")
                   .Add("keys", static_cast<uint64_t>(app::SettingKeys().size()))
                   .Add("problems", static_cast<uint64_t>(settings.Problems.size()))
                   .Add("ok", !settings.Faulty));
    // A file that could not be read, or a bad line or value in it, is an
    // input error; unknown keys and an unprotected station file are not.
    if (settings.Faulty && !settings.Problems.empty()) out.Reason(settings.Problems.front());
    return settings.Faulty ? kExitUsage : kExitOk;
}

}  // namespace cli
