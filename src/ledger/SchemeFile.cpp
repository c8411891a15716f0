/*
 * Stores a job's serial scheme as a text file beside the project file: a header line, then one
 * "key = value" line for each name in kKeys. SchemeFileText writes that text and ParseSchemeFile
 * reads it back, each in the form the other expects: address, starts and last as "0x%08X", the
 * step in decimal, flags as yes or no. WriteSchemeBeside builds the whole text before handing it
 * to kit::WriteFileAtomically. ReadSchemeBeside reads with a size cap, parses, and admits the
 * scheme only when its recorded project SHA-256 equals the caller's.
 */
#include "ledger/SchemeFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <system_error>

#include "kit/AtomicFile.h"
#include "kit/RegularFile.h"

namespace ledger {

namespace {

// Every key must appear exactly once in a file; SchemeFileText writes them in this order, though
// the parser takes them in any order.
constexpr std::array<const char*, 11> kKeys = {"project-sha256", "on",   "series", "address", "byte-order", "step",
                                               "starts",         "last", "list",   "secret",  "plant"};

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string YesNo(bool on) { return on ? "yes" : "no"; }

// Bytes at 0x80 and above pass, so UTF-8 names are kept; a tab counts as a control character.
bool HasControl(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// Drops blanks and tabs at both ends and a '\r' at the end, so a file saved with CRLF line ends
// still parses.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// A number as the file writes it: decimal, or hexadecimal after "0x"; it
// must fit 32 bits.
std::optional<uint32_t> Number(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Up to ten digits may follow any prefix, enough for 4294967295 in decimal, and leading zeros
    // are allowed. The check at each digit refuses anything past 32 bits, such as "4294967296";
    // "0x" alone stays base 10 and fails on the 'x'.
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<bool> YesOrNo(std::string_view text) {
    if (text == "yes") return true;
    if (text == "no") return false;
    return std::nullopt;
}

// Exactly 64 hex digits, lowercase only.
bool IsSha256Hex(std::string_view text) {
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

std::string SchemeFilePathFor(const std::string& projectPath) {
    std::filesystem::path path(projectPath);
    const std::string extension = path.extension().string();
    // "job.pbk" becomes "job.pbs"; any other extension is replaced by kSchemeFileExtension, which
    // is also added when there is none.
    path.replace_extension(extension == ".pbk" ? ".pbs" : kSchemeFileExtension);
    return path.string();
}

std::optional<std::string> SchemeFileText(const SchemeFile& file, std::string& text) {
    const Scheme& s = file.Definition;
    // A control character would break the line format, and the parser trims every value, so a name
    // with blanks at its ends would not read back the same. Both are refused before any text is
    // made.
    if (HasControl(s.Series)) return std::string("the series name holds a line break or another control character");
    if (HasControl(s.ListFile))
        return std::string("the list file's name holds a line break or another control character");
    if (s.Series != Trimmed(s.Series) || s.ListFile != Trimmed(s.ListFile))
        return std::string("the series name and the list file's name start and end with no blank");
    std::string starts;
    // The starts are joined with commas, as in "0x00001000,0x00002000"; no start gives an empty
    // value, which the parser reads back as no start.
    for (const uint32_t start : s.Starts) starts += (starts.empty() ? "" : ",") + Hex(start);
    text = std::string(kSchemeFileHeader) + "\n";
    text += "project-sha256 = " + file.ProjectSha256 + "\n";
    text += "on = " + YesNo(s.On) + "\n";
    text += "series = " + s.Series + "\n";
    text += "address = " + Hex(s.Address) + "\n";
    text += std::string("byte-order = ") + (s.BigEndian ? "big" : "little") + "\n";
    text += "step = " + std::to_string(s.Step) + "\n";
    text += "starts = " + starts + "\n";
    text += "last = " + (s.Last ? Hex(*s.Last) : std::string()) + "\n";
    text += "list = " + s.ListFile + "\n";
    text += "secret = " + YesNo(s.Secret) + "\n";
    text += "plant = " + YesNo(s.Plant) + "\n";
    return std::nullopt;
}

std::optional<SchemeFile> ParseSchemeFile(std::string_view text, std::string& error) {
    if (text.size() > kMaxSchemeFileBytes) {
        error = "longer than " + std::to_string(kMaxSchemeFileBytes) + " bytes";
        return std::nullopt;
    }
    std::map<std::string, std::string, std::less<>> values;
    int lineNumber = 0;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t end = std::min(text.find('\n', from), text.size());
        const std::string_view raw = text.substr(from, end - from);
        from = end + 1;
        ++lineNumber;
        const std::string_view line = Trimmed(raw);
        const auto bad = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        if (lineNumber == 1) {
            if (line != kSchemeFileHeader)
                return bad("not \"" + std::string(kSchemeFileHeader) + "\" (another program's file or version)");
            continue;
        }
        if (line.empty()) continue;
        const size_t equals = line.find('=');
        // Only the first '=' splits the line, so a value may itself hold '='.
        if (equals == std::string_view::npos) return bad("no \"key = value\"");
        const std::string key(Trimmed(line.substr(0, equals)));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end()) return bad("unknown key \"" + key + "\"");
        if (HasControl(value)) return bad("a control character in the value of " + key);
        // A key given twice is refused rather than letting one of its values win.
        if (!values.emplace(key, std::string(value)).second) return bad("\"" + key + "\" given twice");
    }
    // Missing keys are reported in kKeys order, before any value is checked.
    for (const char* key : kKeys)
        if (!values.count(key)) {
            error = "no \"" + std::string(key) + "\"";
            return std::nullopt;
        }
    const auto invalid = [&](const char* key) {
        // values[key] inserts nothing here, since every key was found present just above.
        error = "\"" + std::string(key) + " = " + values[key] + "\" does not read";
        return std::nullopt;
    };
    SchemeFile file;
    Scheme& s = file.Definition;
    file.ProjectSha256 = values["project-sha256"];
    if (!IsSha256Hex(file.ProjectSha256)) return invalid("project-sha256");
    const auto on = YesOrNo(values["on"]), secret = YesOrNo(values["secret"]), plant = YesOrNo(values["plant"]);
    if (!on) return invalid("on");
    if (!secret) return invalid("secret");
    if (!plant) return invalid("plant");
    s.On = *on;
    s.Secret = *secret;
    s.Plant = *plant;
    s.Series = values["series"];
    s.ListFile = values["list"];
    const auto address = Number(values["address"]);
    if (!address) return invalid("address");
    s.Address = *address;
    const std::string& order = values["byte-order"];
    if (order != "big" && order != "little") return invalid("byte-order");
    s.BigEndian = order == "big";
    const auto step = Number(values["step"]);
    // A step of 0 passes here; SchemeError is what refuses it.
    if (!step || *step > kMaxStep) return invalid("step");
    s.Step = *step;
    const std::string& starts = values["starts"];
    // An empty value gives no starts. Each piece between commas is trimmed and must read as a
    // number, so "1,,2" and a trailing comma are refused, and only one or four starts pass.
    if (!starts.empty()) {
        size_t at = 0;
        while (true) {
            const size_t comma = std::min(starts.find(',', at), starts.size());
            const auto start = Number(Trimmed(std::string_view(starts).substr(at, comma - at)));
            if (!start) return invalid("starts");
            s.Starts.push_back(*start);
            if (comma == starts.size()) break;
            at = comma + 1;
        }
        if (s.Starts.size() != 1 && s.Starts.size() != 4) return invalid("starts");
    }
    if (!values["last"].empty()) {
        const auto last = Number(values["last"]);
        if (!last) return invalid("last");
        s.Last = *last;
    }
    return file;
}

SchemeBeside ReadSchemeBeside(const std::string& projectPath, const std::string& projectSha256) {
    SchemeBeside out;
    out.Path = SchemeFilePathFor(projectPath);
    std::error_code error;
    // Only a missing file with no error means no scheme: State keeps its default and the message
    // says serial numbers are off. An error from exists falls through, and the read below reports
    // it as a refusal.
    if (!std::filesystem::exists(out.Path, error) && !error) {
        out.Message = "no serial scheme beside " + FileName(projectPath) + ": PC serial numbers off";
        return out;
    }
    // State is set to Refused before any check, so every early return below reports a refusal.
    out.State = SchemeBeside::Kind::Refused;
    const std::string refused = "Serial scheme \"" + out.Path + "\" refused: ";
    // A FIFO or a device under the scheme's name is refused, not waited on.
    kit::FileRead read = kit::ReadRegularFile(out.Path, kMaxSchemeFileBytes);
    if (read.fault == kit::FileFault::NotRegular || read.fault == kit::FileFault::TooLarge) {
        out.Message = refused + read.reason;
        return out;
    }
    if (!read.Ok()) {
        out.Message = refused + "it cannot be read";
        return out;
    }
    const std::string text = std::move(read.bytes);
    std::string why;
    const std::optional<SchemeFile> file = ParseSchemeFile(text, why);
    if (!file) {
        out.Message = refused + "damaged (" + why + ")";
        return out;
    }
    // A scheme saved for another version of the project is refused here even when it parses.
    if (file->ProjectSha256 != projectSha256) {
        out.Message = refused + "it belongs to another version of " + FileName(projectPath) +
                      " (its SHA-256 differs): save the job again";
        return out;
    }
    // Only at this point does the state become Ok and the definition get filled.
    out.State = SchemeBeside::Kind::Ok;
    out.Definition = file->Definition;
    return out;
}

std::optional<std::string> WriteSchemeBeside(const std::string& projectPath, const SchemeFile& file) {
    const std::string path = SchemeFilePathFor(projectPath);
    std::string text;
    // The text is checked and built before the file is touched, so a refused name leaves any
    // existing scheme file as it was.
    if (const auto problem = SchemeFileText(file, text))
        return "Cannot save serial scheme \"" + path + "\": " + *problem;
    if (const auto error = kit::WriteFileAtomically(path, text))
        return "Cannot save serial scheme \"" + path + "\": " + *error;
    return std::nullopt;
}

}  // namespace ledger
