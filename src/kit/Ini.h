#pragma once
// The INI text of the program's settings files, read and written without
// any toolkit so that every front-end reads the same files the same way.
//
// A file is UTF-8 (a byte-order mark is skipped), with LF or CRLF line ends.
// Each line, trimmed of blanks, is empty, a comment (starting with ';' or
// '#'), a section header "[name]", or "key = value". Keys are addressed as
// "section/key" ("key" before the first section); names are case-sensitive.
// Values are taken as they stand after trimming: no quotes, no escapes, no
// comments after a value. A fault names the file and the line
// ("FILE:LINE: message") and costs only that line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Bounds on outside input: a settings file is a few lines long.
inline constexpr size_t kMaxIniFileBytes = 256 * 1024;
inline constexpr size_t kMaxIniLineBytes = 4096;

struct IniEntry {
    std::string key;    // "section/key"
    std::string value;  // trimmed
    int line = 0;       // 1-based
};

struct IniError {
    int line = 0;      // 0: the file as a whole
    std::string text;  // "FILE:LINE: message" ("FILE: message" for line 0)
};

struct IniDocument {
    std::string file;               // the name faults are reported under
    std::vector<IniEntry> entries;  // in file order, each key once
    std::vector<IniError> errors;   // in file order

    const IniEntry* Find(std::string_view key) const;
    // "FILE:LINE: message" for a fault found in an entry's value.
    std::string Fault(const IniEntry& entry, const std::string& message) const;
};

// Reads INI text. A key given twice keeps its first value and reports the
// later line.
IniDocument ParseIni(std::string_view text, const std::string& file);

enum class IniFileState { Read, Missing, Unreadable };

struct IniFileRead {
    IniFileState state = IniFileState::Missing;
    IniDocument document;  // errors hold the reason when unreadable
};

// Reads an INI file of at most kMaxIniFileBytes. A file that is not there
// is Missing, without an error.
IniFileRead ReadIniFile(const std::string& path);

// A value read as a type: the value, or the fault "FILE:LINE: message".
template <typename T>
struct IniValue {
    std::optional<T> value;
    std::string error;
};

// The value as it stands.
IniValue<std::string> IniText(const IniDocument& document, const IniEntry& entry);
// true/false, yes/no, on/off, 1/0 (letters in any case).
IniValue<bool> IniBool(const IniDocument& document, const IniEntry& entry);
// A decimal whole number from min to max.
IniValue<int64_t> IniInteger(const IniDocument& document, const IniEntry& entry, int64_t min, int64_t max);

// Writes entries as INI text: one section header per section, in the order
// the sections first appear, and "key = value" lines under it. Returns
// nothing and sets error when a key or value cannot be written so that it
// reads back the same (a line break, blanks at either end, a bad name).
std::optional<std::string> FormatIni(const std::vector<IniEntry>& entries, std::string& error);

// The text with one key set: the key's line replaced where the key is there,
// else a "name = value" line added after the last entry of its section (the
// section added at the end when it is missing). Every other line, comment
// and line end stays as it was. The value must be one that FormatIni
// accepts (checked by the caller).
std::string SetIniValue(std::string_view text, std::string_view key, std::string_view value);

}  // namespace kit
