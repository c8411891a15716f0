/*
 * Parses a subcommand's words into positional words and named options checked against its
 * OptionSpec list. Args keeps options in the order given, so Value returns the first one and
 * Values returns all of a repeated one.
 */
#include "cli/Args.h"

#include <algorithm>

#include "kit/IntText.h"

namespace cli {

bool Args::Has(const std::string& name) const {
    return std::any_of(options_.begin(), options_.end(), [&](const Given& g) { return g.name == name; });
}

std::string Args::Value(const std::string& name) const {
    for (const auto& g : options_)
        if (g.name == name) return g.value;
    return {};
}

std::vector<std::string> Args::Values(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& g : options_)
        if (g.name == name) out.push_back(g.value);
    return out;
}

Args ParseArgs(std::span<const std::string> words, std::span<const OptionSpec> specs) {
    Args args;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Words shorter than two characters or not starting with "--" are positional, so "-x" is
        // positional too, and after "--" every word is.
        if (optionsEnded || word.size() < 2 || word.compare(0, 2, "--") != 0) {
            args.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = word.substr(2);
        std::string value;
        bool inlineValue = false;
        // Only the first '=' splits: "--a=b=c" gives name a and value "b=c".
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        const auto spec = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return name == s.name; });
        if (spec == specs.end()) throw UsageError("unknown option --" + name);
        if (spec->takesValue && !inlineValue) {
            if (i + 1 >= words.size()) throw UsageError("option --" + name + " needs a value");
            // The next word is taken whatever it looks like: "--chip --json" makes "--json" the
            // chip name.
            value = words[++i];
        } else if (!spec->takesValue && inlineValue) {
            throw UsageError("option --" + name + " takes no value");
        }
        // Checked before Add, so a non-repeatable option given twice fails even when both values
        // match.
        if (!spec->repeatable && args.Has(name)) throw UsageError("option --" + name + " given twice");
        args.Add(std::move(name), std::move(value));
    }
    return args;
}

std::string ChipOption(const Args& args) {
    // "--chip=" or "--chip ''" is present but empty, which is refused rather than read as absent.
    if (args.Has("chip") && args.Value("chip").empty()) throw UsageError("--chip: the name is empty");
    return args.Value("chip");
}

uint32_t ParseNumberOption(const std::string& option, const std::string& text) {
    const auto number = kit::TryStrToInt64(text);
    // The range is 0..0xFFFFFFFF, so "-1" and "4294967296" are refused and the cast below cannot
    // wrap.
    if (!number || *number < 0 || *number > 0xFFFFFFFFLL)
        throw UsageError("--" + option + ": '" + text + "' is not a valid number");
    return static_cast<uint32_t>(*number);
}

}  // namespace cli
