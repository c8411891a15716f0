// `chips` and `chip`: the catalogue and what a selection derives.
#include <cstdio>
#include <ostream>

#include "chips/Catalogue.h"
#include "chips/ChipSelection.h"
#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Output.h"

namespace cli {

namespace {

// Upper-case hex with a 0x prefix, where digits is a minimum width: Hex(0xFF, 4) gives "0x00FF",
// and a wider value keeps all its digits within the 16-byte buffer.
std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

}  // namespace

int RunChips(std::span<const std::string> words, CommandContext& context) {
    // Only --json, which takes no value and may be given once.
    static constexpr OptionSpec kOptions[] = {{"json"}};
    const Args args = ParseArgs(words, kOptions);
    if (!args.positional.empty()) throw UsageError("chips takes no arguments");
    Output& out = context.Out(args.Has("json"));
    const auto listing = chips::CatalogueListing();
    // The count goes out before the per-chip events.
    out.Result(JsonObject().Add("event", "result").Add("chips", static_cast<uint64_t>(listing.size())));
    for (const auto& entry : listing) {
        // Each entry goes to Output both as a chip event and as a text line.
        const std::string letter(chips::RamCodeLetter(entry.ramCode));
        out.Event(JsonObject()
                      .Add("event", "chip")
                      .Add("series", entry.seriesName)
                      .Add("name", entry.typeName)
                      .Add("flashSizeKB", unsigned{entry.flashSizeKB})
                      .Add("ramCode", letter));
        char line[96];
        // The names are string_views with no guaranteed terminator, so their lengths are passed as
        // precision. A name longer than 12 characters is printed whole, and snprintf cuts the
        // whole line at 95 characters.
        std::snprintf(line, sizeof line, "%-12.*s %-12.*s %5u KB  RAM code %s",
                      static_cast<int>(entry.seriesName.size()), entry.seriesName.data(),
                      static_cast<int>(entry.typeName.size()), entry.typeName.data(), unsigned{entry.flashSizeKB},
                      letter.c_str());
        out.Line(line);
    }
    return kExitOk;
}

int RunChip(std::span<const std::string> words, CommandContext& context) {
    static constexpr OptionSpec kOptions[] = {{"json"}, {"series", true}};
    const Args args = ParseArgs(words, kOptions);
    // Exactly one NAME is required, and it may not be empty: "chip" and "chip A B" are both usage
    // errors.
    if (args.positional.size() != 1) throw UsageError("chip takes one NAME");
    if (args.positional[0].empty()) throw UsageError("chip: the NAME is empty");
    Output& out = context.Out(args.Has("json"));
    const std::string& name = args.positional[0];
    std::optional<size_t> series;
    // The index goes through ParseNumberOption, so "-1" is a usage error before any selection is
    // tried.
    if (args.Has("series")) series = ParseNumberOption("series", args.Value("series"));
    const auto selection = chips::SelectTypedName(name, series);
    // An empty selection is reported as an unknown series with exit 2, listing the valid range 0
    // to kSeriesCount - 1.
    if (!selection)
        return out.Fail(kExitUsage, "--series " + args.Value("series") + ": no such series (0.." +
                                        std::to_string(chips::kSeriesCount - 1) + ")");

    const auto& commit = selection->outcome.commit;
    const auto& settings = selection->outcome.settings;
    const std::string ramCode(chips::RamCodeLetter(selection->outcome.ramCode));
    const std::string seriesName(selection->seriesName);
    // The numbers are widened to unsigned or uint64_t for the JSON object, and the result object
    // goes out before the text lines.
    out.Result(JsonObject()
                   .Add("event", "result")
                   .Add("name", commit.ChipName)
                   .Add("series", seriesName)
                   .Add("chipCode", unsigned{commit.ChipCode})
                   .Add("typeIndex", unsigned{commit.TypeIndex})
                   .Add("flashSizeKB", unsigned{commit.FlashSizeKB})
                   .Add("bslBaudIndex", unsigned{settings.BslBaudIndex})
                   .Add("chipVariant", unsigned{settings.ChipVariant})
                   .Add("spareWordA", unsigned{settings.SpareWordA})
                   .Add("spareWordB", unsigned{settings.SpareWordB})
                   .Add("memClassFlags", unsigned{settings.MemClassFlags})
                   .Add("chipFlags", unsigned{commit.ChipFlags})
                   .Add("ramCode", ramCode)
                   .Add("ramCodeLength", static_cast<uint64_t>(selection->outcome.ramCodeLength))
                   .Add("flashStart", uint64_t{settings.FlashStart})
                   .Add("flashEnd", uint64_t{settings.FlashEnd}));
    out.Line("Chip:            " + commit.ChipName);
    out.Line("Series:          " + seriesName);
    out.Line("ChipCode:        " + Hex(commit.ChipCode, 2));
    out.Line("TypeIndex:       " + Hex(commit.TypeIndex, 2));
    // E.g. FlashStart 0 and FlashEnd 0x7FFFF print as 0x00000000..0x0007FFFF.
    out.Line("Flash:           " + std::to_string(commit.FlashSizeKB) + " KB (" + Hex(settings.FlashStart, 8) + ".." +
             Hex(settings.FlashEnd, 8) + ")");
    out.Line("BslBaudIndex:    " + std::to_string(settings.BslBaudIndex));
    out.Line("ChipVariant:     " + std::to_string(settings.ChipVariant));
    out.Line("SpareWordA:      " + Hex(settings.SpareWordA, 4));
    out.Line("SpareWordB:      " + Hex(settings.SpareWordB, 4));
    out.Line("MemClassFlags:   " + Hex(settings.MemClassFlags, 2));
    out.Line("ChipFlags:       " + Hex(commit.ChipFlags, 2));
    // The letter and the length both come from the selection's outcome; the length is printed in
    // decimal.
    out.Line("RAM code:        " + ramCode + " (" + std::to_string(selection->outcome.ramCodeLength) + " bytes)");
    // Reached only when a selection exists; usage problems leave by UsageError before any output.
    return kExitOk;
}

}  // namespace cli
