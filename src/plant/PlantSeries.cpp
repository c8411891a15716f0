/*
 * Checks plant series names and definitions, and writes the SQL text that creates, ends and lists
 * a series with every value as a literal. Each check returns the first problem it finds as text,
 * or nothing when the input may be used. The builders quote the name through Literal and print
 * numbers in decimal. Creation sets next to the first number, so a new series hands out its first
 * number first.
 */
#include "plant/PlantSeries.h"

namespace plant {

namespace {

// Wraps the text in single quotes and doubles each quote inside it, so a'b becomes 'a''b'.
std::string Literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

}  // namespace

std::optional<std::string> SeriesNameError(const std::string& name) {
    if (name.empty()) return std::string("a series needs a name");
    if (name.size() > kMaxSeriesName)
        return "the series name is longer than " + std::to_string(kMaxSeriesName) + " bytes";
    // Bytes are read unsigned, so bytes from 0x80 up, as in UTF-8 text, pass; only 0x00 to 0x1F
    // and 0x7F are refused.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return std::string("the series name holds a control character");
    return std::nullopt;
}

std::optional<std::string> SeriesDefinitionError(const SeriesDefinition& d) {
    if (auto error = SeriesNameError(d.Name)) return error;
    if (d.Step == 0) return std::string("a step of 0 would give every chip the same number");
    if (d.Step > 0xFFFF) return "the step " + std::to_string(d.Step) + " is above 65535";
    if (d.Last && *d.Last < d.First)
        return "the last number " + std::to_string(*d.Last) + " is below the first " + std::to_string(d.First);
    return std::nullopt;
}

std::string CreateSeriesSql(const SeriesDefinition& d) {
    // first is printed twice, once as first and once as next.
    const std::string first = std::to_string(d.First);
    return "INSERT INTO rombexzoz.series (name, address, big_endian, step, first, last, next)\n  VALUES (" +
           Literal(d.Name) + ", " + std::to_string(d.Address) + ", " + (d.BigEndian ? "true" : "false") + ", " +
           std::to_string(d.Step) + ", " + first + ", " + (d.Last ? std::to_string(*d.Last) : std::string("NULL")) +
           ", " + first + ");\n";
}

std::string EndSeriesSql(const std::string& name) {
    return "UPDATE rombexzoz.series SET ended = true WHERE name = " + Literal(name) + ";\n";
}

std::string ListSeriesSql() {
    return "SELECT name, address, big_endian, step, first, last, next, ended, created_at\n"
           "  FROM rombexzoz.series ORDER BY name;\n";
}

}  // namespace plant
