/*
 * Turns settings text into an IniDocument of "section/key" entries plus per-line errors, and back
 * again. ParseIni walks the text line by line, tracking the current section and recording each
 * fault with its line number; ReadIniFile wraps it with a bounded file read. IniText, IniBool and
 * IniInteger convert one found entry, reporting faults through IniDocument::Fault. FormatIni
 * writes a whole set of entries, while SetIniValue edits one key in existing text, reparsing it
 * with ParseIni to find the key's line and keeping every other byte.
 */
#include "kit/Ini.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

#include "kit/RegularFile.h"

namespace kit {

namespace {

constexpr std::string_view kBlanks = " \t";

// Strips spaces and tabs from both ends; a text of blanks only gives an empty view.
std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// Well-formed UTF-8 without control characters (a tab is a blank).
bool CleanUtf8(std::string_view text) {
    // The lead byte gives the sequence length and its payload bits; each continuation byte adds
    // six more, and the decoded code point is then checked.
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            // Bytes below 0x20 other than tab, and DEL, count as control characters.
            if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
            ++i;
            continue;
        }
        size_t length;
        uint32_t code;
        if ((byte & 0xE0) == 0xC0) {
            length = 2;
            code = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            code = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            code = byte & 0x07;
        } else {
            // A continuation byte (10xxxxxx) or a byte of 0xF8 and above cannot start a sequence.
            return false;
        }
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms fail the least code point for their length: C0 80 decodes to 0, below
        // 0x80, so it is refused. Surrogates and code points past U+10FFFF fail too.
        static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// An empty name is refused; only ASCII letters, digits, '_', '-' and '.' pass, so any byte above
// 0x7F fails.
bool ValidName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!NameChar(c)) return false;
    return true;
}

constexpr const char* kNameRule = "letters, digits, '.', '_' and '-'";

std::string Located(const std::string& file, int line, const std::string& message) {
    return file + ":" + std::to_string(line) + ": " + message;
}

}  // namespace

const IniEntry* IniDocument::Find(std::string_view key) const {
    // Returns the first match; ParseIni keeps keys unique, so there is at most one.
    for (const IniEntry& entry : entries)
        if (entry.key == key) return &entry;
    return nullptr;
}

std::string IniDocument::Fault(const IniEntry& entry, const std::string& message) const {
    return Located(file, entry.line, entry.key + ": " + message);
}

IniDocument ParseIni(std::string_view text, const std::string& file) {
    IniDocument document;
    document.file = file;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // "?" after a bad header: the keys under it are reported rather than
    // taken for keys of the section before.
    std::string section;
    int number = 0;
    while (!text.empty()) {
        // Every physical line is counted, comments and faulty ones included, so numbers match what
        // an editor shows.
        ++number;
        const size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // Consumes the line and its '\n'; a last line without one takes the rest of the text.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // One trailing CR is removed, so CRLF and LF files read alike.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const auto fault = [&](const std::string& message) {
            document.errors.push_back({number, Located(file, number, message)});
        };
        // Length and encoding are checked on the untrimmed line, and either fault skips it.
        if (raw.size() > kMaxIniLineBytes) {
            fault("line longer than " + std::to_string(kMaxIniLineBytes) + " bytes");
            continue;
        }
        if (!CleanUtf8(raw)) {
            fault("not UTF-8 text, or a control character");
            continue;
        }
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        // A header needs ']' as its last non-blank character; the name inside is trimmed, so "[
        // net ]" gives section "net".
        if (line.front() == '[') {
            if (line.back() != ']') {
                fault("a section header ends with ']'");
                section = "?";
                continue;
            }
            const std::string_view name = Trim(line.substr(1, line.size() - 2));
            if (!ValidName(name)) {
                fault("'" + std::string(name) + "' is not a section name (" + kNameRule + ")");
                section = "?";
                continue;
            }
            // A good header also replaces "?", so the keys after it are taken again.
            section = name;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            fault("expected 'key = value', '[section]' or a comment");
            continue;
        }
        // Only the first '=' splits, so a value may contain '='; the value is trimmed and may be
        // empty.
        const std::string_view key = Trim(line.substr(0, equals));
        if (!ValidName(key)) {
            fault("'" + std::string(key) + "' is not a key name (" + kNameRule + ")");
            continue;
        }
        // "?" cannot be a real section, since '?' fails ValidName.
        if (section == "?") {
            fault("key '" + std::string(key) + "' under a bad section header");
            continue;
        }
        // Keys before any header stay bare; others become "section/key", e.g. "port" under [net]
        // becomes "net/port".
        IniEntry entry{section.empty() ? std::string(key) : section + "/" + std::string(key),
                       std::string(Trim(line.substr(equals + 1))), number};
        // The first occurrence is kept and each repeat is an error naming the kept line.
        if (const IniEntry* first = document.Find(entry.key)) {
            fault("'" + entry.key + "' given again (first on line " + std::to_string(first->line) + ", which is kept)");
            continue;
        }
        document.entries.push_back(std::move(entry));
    }
    return document;
}

IniFileRead ReadIniFile(const std::string& path) {
    IniFileRead result;
    result.document.file = path;
    FileRead read = ReadRegularFile(path, kMaxIniFileBytes);
    // A missing file leaves state Missing and no errors, with document.file already set to the
    // path.
    if (read.fault == FileFault::Missing) return result;
    if (!read.Ok()) {
        result.state = IniFileState::Unreadable;
        std::string why = read.reason;
        // For a file over kMaxIniFileBytes the message adds that nothing of it was read.
        if (read.fault == FileFault::TooLarge) why += "; not read";
        result.document.errors.push_back({0, path + ": " + why});
        return result;
    }
    result.state = IniFileState::Read;
    // ParseIni builds a fresh document whose file is this path.
    result.document = ParseIni(read.bytes, path);
    return result;
}

IniValue<std::string> IniText(const IniDocument&, const IniEntry& entry) { return {entry.value, {}}; }

IniValue<bool> IniBool(const IniDocument& document, const IniEntry& entry) {
    // Only ASCII letters are lowercased, so "YES" and "Off" match while other bytes stay as they
    // are.
    std::string lower = entry.value;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "true" || lower == "yes" || lower == "on" || lower == "1") return {true, {}};
    if (lower == "false" || lower == "no" || lower == "off" || lower == "0") return {false, {}};
    return {std::nullopt,
            document.Fault(entry, "'" + entry.value + "' is not a yes/no value (true/false, yes/no, on/off, 1/0)")};
}

IniValue<int64_t> IniInteger(const IniDocument& document, const IniEntry& entry, int64_t min, int64_t max) {
    const std::string& text = entry.value;
    // A sign is skipped only when something follows it: for "-" alone i stays 0, '-' is no digit
    // and the value is refused. An empty value has no digits and is refused too.
    size_t i = text.size() > 1 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    bool digits = i < text.size();
    int64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && digits; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            digits = false;
            break;
        }
        const int digit = text[i] - '0';
        // Keeps value*10+digit within the int64_t maximum; after overflow the value stops growing,
        // but the rest is still checked for digits.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    // The magnitude is built positive and negated afterwards, e.g. "-42" gives 42 then -42, before
    // the range check.
    if (digits && !text.empty() && text[0] == '-') value = -value;
    // A bad form, an overflow and a value outside min..max all get one message naming the range.
    if (!digits || overflow || value < min || value > max)
        return {std::nullopt, document.Fault(entry, "'" + text + "' is not a whole number from " + std::to_string(min) +
                                                        " to " + std::to_string(max))};
    return {value, {}};
}

std::optional<std::string> FormatIni(const std::vector<IniEntry>& entries, std::string& error) {
    std::vector<std::string> sections;
    for (const IniEntry& entry : entries) {
        // Keys split at the first '/'; a key without one belongs to no section.
        const size_t slash = entry.key.find('/');
        const std::string section = slash == std::string::npos ? std::string() : entry.key.substr(0, slash);
        const std::string key = slash == std::string::npos ? entry.key : entry.key.substr(slash + 1);
        // The same name rule ParseIni applies, to both the section and the key.
        if ((!section.empty() && !ValidName(section)) || !ValidName(key)) {
            error = "'" + entry.key + "' is not a key (section/key, names of " + kNameRule + ")";
            return std::nullopt;
        }
        // Blanks at either end would be trimmed on reading and a control character such as a line
        // break would not parse; the length bound keeps "key = value" within kMaxIniLineBytes.
        if (!CleanUtf8(entry.value) || Trim(entry.value) != entry.value ||
            entry.value.size() > kMaxIniLineBytes - entry.key.size() - 3) {
            error = entry.key + ": the value cannot be written as one line that reads back the same";
            return std::nullopt;
        }
        // Each pair of entries is compared, so a duplicate key is found wherever it stands.
        for (const IniEntry& other : entries)
            if (&other != &entry && other.key == entry.key) {
                error = "'" + entry.key + "' given twice";
                return std::nullopt;
            }
        // Sections are kept once each, in first-appearance order, except that the bare section is
        // put first.
        bool known = false;
        for (const std::string& s : sections) known = known || s == section;
        // Keys without a section go first: after a header they would belong to it.
        if (!known) sections.insert(section.empty() ? sections.begin() : sections.end(), section);
    }
    // Each section is followed by its entries in input order, and each header after the first gets
    // a blank line before it: {"a", "net/port"} gives "a = 1\n\n[net]\nport = 2\n".
    std::string text;
    for (const std::string& section : sections) {
        if (!section.empty()) text += (text.empty() ? "[" : "\n[") + section + "]\n";
        for (const IniEntry& entry : entries) {
            const size_t slash = entry.key.find('/');
            const std::string owner = slash == std::string::npos ? std::string() : entry.key.substr(0, slash);
            if (owner == section)
                text += entry.key.substr(slash == std::string::npos ? 0 : slash + 1) + " = " + entry.value + "\n";
        }
    }
    return text;
}

std::string SetIniValue(std::string_view text, std::string_view key, std::string_view value) {
    // Splits the key as ParseIni joins it: the section is what comes before the first '/', none
    // without a '/'.
    const size_t slash = key.find('/');
    const std::string_view section = slash == std::string_view::npos ? std::string_view{} : key.substr(0, slash);
    const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    // Added lines use CRLF if the text holds any CRLF, else LF.
    const std::string newline = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    const std::string line = std::string(name) + " = " + std::string(value);

    // The lines with their ends, as the parser numbers them.
    std::vector<std::string_view> lines;
    // Each piece keeps its own line end, so joining the pieces unchanged restores the text byte
    // for byte.
    for (size_t from = 0; from < text.size();) {
        const size_t end = text.find('\n', from);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(from, next - from));
        from = next;
    }
    const auto ending = [](std::string_view l) {
        if (l.ends_with("\r\n")) return std::string("\r\n");
        return std::string(l.ends_with("\n") ? "\n" : "");
    };
    // With insert false the line at replaceAt is replaced; with insert true the replacement goes
    // before it; an index past the end appends.
    const auto join = [&lines](size_t replaceAt, const std::string& replacement, bool insert) {
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i == replaceAt) {
                out += replacement;
                if (!insert) continue;
            }
            out += lines[i];
        }
        if (replaceAt >= lines.size()) out += replacement;
        return out;
    };

    // ParseIni counts lines as this split does, so entry line N is lines[N-1]; Find gives the kept
    // first occurrence.
    const IniDocument document = ParseIni(text, "");
    if (const IniEntry* entry = document.Find(key); entry != nullptr && entry->line >= 1) {
        const size_t at = size_t(entry->line) - 1;
        // Replacing the first line would drop a byte-order mark, so it is written back in front;
        // the old line's end is reused.
        const std::string_view bom = at == 0 && lines[0].starts_with("\xEF\xBB\xBF") ? "\xEF\xBB\xBF" : "";
        return join(at, std::string(bom) + line + ending(lines[at]), false);
    }
    // After the last entry of the section, or after its header.
    std::string_view current;
    // The last line in the wanted section that is its header or a non-blank, non-comment line; the
    // new line goes right after it.
    std::optional<size_t> after;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view trimmed = lines[i];
        while (trimmed.ends_with('\n') || trimmed.ends_with('\r')) trimmed.remove_suffix(1);
        trimmed = Trim(trimmed);
        // The byte-order mark is skipped as the parser skips it, so a header on the first line is
        // still seen.
        if (i == 0 && trimmed.starts_with("\xEF\xBB\xBF")) trimmed = Trim(trimmed.substr(3));
        // Any bracketed line counts as a header here, without the parser's name check.
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            current = Trim(trimmed.substr(1, trimmed.size() - 2));
            if (current == section) after = i;
            continue;
        }
        // With section empty, the lines before the first header form the bare section.
        if (current == section && !trimmed.empty() && trimmed.front() != ';' && trimmed.front() != '#') after = i;
    }
    // A bare key with no bare lines yet goes at index 0, needing no header.
    if (after || section.empty()) {
        const size_t at = after ? *after + 1 : 0;
        // A last line without its end gets one first.
        if (at == lines.size() && !lines.empty() && ending(lines.back()).empty())
            return std::string(text) + newline + line + newline;
        // Inserted before index at, or appended past the end; for empty text lines is empty and
        // the result is just the line and a newline.
        return join(at, line + newline, true);
    }
    std::string out(text);
    // A missing section goes at the end: the last line is ended if needed, then a blank line
    // separates the new header from what came before.
    if (!out.empty() && out.back() != '\n') out += newline;
    if (!out.empty()) out += newline;
    return out + "[" + std::string(section) + "]" + newline + line + newline;
}

}  // namespace kit
