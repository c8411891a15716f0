/*
 * Turns the ROP and serial-number options into a SettingOptions and writes it into the main form.
 * ParseSettingOptions checks how the options combine and throws UsageError before anything is
 * built from them. ApplySettingOptions then needs that parsed result.
 */
#include "cli/SettingOptions.h"

#include <string>
#include <vector>

#include "app/MainForm.h"

namespace cli {

namespace {

// Splits on every comma and keeps empty pieces: "1,,3" gives "1", "" and "3", and a text with no
// comma gives one piece.
std::vector<std::string> SplitStarts(const std::string& text) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
        parts.push_back(text.substr(from, comma - from));
    parts.push_back(text.substr(from));
    return parts;
}

}  // namespace

SettingOptions ParseSettingOptions(const Args& args) {
    SettingOptions o;
    o.rop = args.Has("rop");
    o.force = args.Has("serial-force");
    const bool numbers = args.Has("serial-start"), list = args.Has("serial-list");
    if (numbers && list) throw UsageError("--serial-list replaces --serial-start: give one of the two");
    o.serial = numbers || list;
    const char* source = list ? "--serial-list" : "--serial-start";
    // The address and a serial source go together: either one alone is refused.
    if (o.serial != args.Has("serial-address"))
        throw UsageError(o.serial ? std::string(source) + " and --serial-address go together"
                                  : "--serial-address needs --serial-start or --serial-list");
    for (const char* option : {"serial-step", "serial-last", "serial-series", "serial-plant"})
        if (!o.serial && args.Has(option))
            throw UsageError(std::string("--") + option +
                             " needs --serial-start (or --serial-list) and --serial-address");
    if (args.Has("serial-secret") && !list)
        throw UsageError("--serial-secret needs --serial-list (its values are keys)");
    ledger::Scheme& s = o.scheme;
    // Big-endian is recorded before the early return below, so it is kept even when no serial
    // scheme is turned on.
    s.BigEndian = args.Has("big-endian");
    if (!o.serial) return o;

    s.On = true;
    s.Address = ParseNumberOption("serial-address", args.Value("serial-address"));
    if (args.Has("serial-step")) {
        const std::string& text = args.Value("serial-step");
        const uint32_t step = ParseNumberOption("serial-step", text);
        if (step > ledger::kMaxStep)
            throw UsageError("--serial-step " + text + " is out of range (1.." + std::to_string(ledger::kMaxStep) +
                             ")");
        s.Step = step;
    }
    if (args.Has("serial-last")) s.Last = ParseNumberOption("serial-last", args.Value("serial-last"));
    s.Series = args.Value("serial-series");
    if (args.Has("serial-series") && s.Series.empty()) throw UsageError("--serial-series needs a name");
    s.Plant = args.Has("serial-plant");
    // A list series takes its values from the file, so it returns before any starts are read and
    // before SchemeError is asked.
    if (list) {
        s.ListFile = args.Value("serial-list");
        if (s.ListFile.empty()) throw UsageError("--serial-list needs a file");
        s.Secret = args.Has("serial-secret");
        return o;
    }
    const std::vector<std::string> starts = SplitStarts(args.Value("serial-start"));
    // "10,20,30,40" gives four starts, one per channel; "10" gives one shared counter; two or
    // three are refused.
    if (starts.size() != 1 && starts.size() != 4)
        throw UsageError(
            "--serial-start takes one number (one counter) or four (one per channel), separated by commas");
    for (const std::string& start : starts) s.Starts.push_back(ParseNumberOption("serial-start", start));
    if (const auto error = ledger::SchemeError(s)) throw UsageError("serial numbers: " + *error);
    return o;
}

void ApplySettingOptions(app::MainForm& form, const SettingOptions& o) {
    // The checkbox is set either way, so a run without --rop unticks it.
    form.Controls.Chip.ChkBoxEnROP.setChecked(o.rop);
    if (o.serial) form.ApplyScheme(o.scheme);
}

}  // namespace cli
