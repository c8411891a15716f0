/*
 * Keeps the per-unit job table in memory and mirrors it to a tab-separated text file.
 * ParseUnitJobs turns a file's text into HeldJob entries and accepts all three header versions,
 * each with its own field count. UnitJobsText always writes the current twelve-field form, so an
 * older file is upgraded by the next save. UnitJobStore holds the entries and the path. Load
 * replaces the entries from the file; Set, Forget and TakeOwnSerial first call Reread to take in
 * what another process saved, then change the entries and Save the whole text.
 */
#include "app/UnitJobs.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <filesystem>

#include "kit/AtomicFile.h"
#include "kit/RegularFile.h"

namespace app {

namespace {

// Fields of a line in version 1 and 2 files, and in the current ones.
constexpr size_t kFieldCountV1 = 7;
constexpr size_t kFieldCountV2 = 8;
constexpr size_t kFieldCount = 12;

// Writes each backslash, tab, CR and LF as a two-character escape, so a field never holds the tab
// that separates fields or the LF that ends a line; every other byte passes through unchanged.
std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    return out;
}

// Reverses Escape: a backslash not followed by a backslash, t, r or n, including one at the very
// end, makes the field invalid. The input check at twice the limit is a quick bound, since each
// output character takes at most two input characters; the output is then checked against the
// limit itself. Example: the four characters a, backslash, t, b decode to a, tab, b.
std::optional<std::string> Unescape(std::string_view field) {
    if (field.size() > 2 * kUnitJobsMaxField) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        if (++i == field.size()) return std::nullopt;
        switch (field[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            default: return std::nullopt;
        }
    }
    if (out.size() > kUnitJobsMaxField) return std::nullopt;
    return out;
}

// Seven characters plus the terminator, always with four upper-case digits, which is the only form
// ParseHex4 reads back; 0x1A2 becomes 0x01A2.
std::string Hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", unsigned{value});
    return text;
}

// Exactly "0x" and four upper-case hex digits.
std::optional<uint16_t> ParseHex4(std::string_view text) {
    // Any length other than six and any lower-case digit are rejected, so only text in Hex4's form
    // reads back.
    if (text.size() != 6 || text[0] != '0' || text[1] != 'x') return std::nullopt;
    unsigned value = 0;
    for (char c : text.substr(2)) {
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    // Exactly four digits of four bits each were read, so the value fits sixteen bits.
    return static_cast<uint16_t>(value);
}

// A 32-bit number: decimal digits, or "0x" and upper-case hex digits.
std::optional<uint32_t> ParseNumber(std::string_view text, int base) {
    if (base == 16) {
        if (!text.starts_with("0x")) return std::nullopt;
        text.remove_prefix(2);
    }
    // Ten decimal or eight hex digits are the most a 32-bit value needs. The value is built in 64
    // bits so ten digits cannot overflow, and anything above 0xFFFFFFFF, such as 4294967296, is
    // rejected at the end.
    if (text.empty() || text.size() > (base == 16 ? 8u : 10u)) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    if (value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// Always eight digits, because ParseLine requires a first serial number to be exactly ten
// characters; 0x1000 is written 0x00001000.
std::string Hex8(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Splits on tabs and requires exactly fieldCount fields; splitting stops once one field too many
// is seen. The first four fields are escaped texts, the next three Hex4 values, the eighth the job
// name from version 2 on, and the last four the numbering in current files. Fields a version lacks
// keep UnitJob's defaults, and a line with an empty port is rejected.
std::optional<HeldJob> ParseLine(std::string_view line, size_t fieldCount) {
    std::vector<std::string_view> fields;
    for (size_t at = 0;;) {
        const size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
        if (tab == std::string_view::npos || fields.size() > fieldCount) break;
        at = tab + 1;
    }
    if (fields.size() != fieldCount) return std::nullopt;
    HeldJob held;
    std::string* texts[] = {&held.Port, &held.Unit, &held.Job.Chip, &held.Job.ImageFile};
    for (size_t i = 0; i < 4; ++i) {
        auto text = Unescape(fields[i]);
        if (!text) return std::nullopt;
        *texts[i] = std::move(*text);
    }
    const auto crc = ParseHex4(fields[4]);
    const auto sum = ParseHex4(fields[5]);
    const auto config = ParseHex4(fields[6]);
    if (!crc || !sum || !config || held.Port.empty()) return std::nullopt;
    held.Job.FlashCrc = *crc;
    held.Job.FlashSum = *sum;
    held.Job.ConfigSum = *config;
    if (fieldCount >= kFieldCountV2) {
        auto job = Unescape(fields[7]);
        if (!job) return std::nullopt;
        held.Job.Job = std::move(*job);
    }
    if (fieldCount == kFieldCount) {
        // A dash means no first serial number; otherwise the field must be 0x and exactly eight
        // upper-case hex digits, the form Hex8 writes.
        if (fields[8] != "-") {
            const auto first = ParseNumber(fields[8], 16);
            if (!first || fields[8].size() != 10) return std::nullopt;
            held.Job.SerialFirst = static_cast<uint32_t>(*first);
        }
        // Step and good count are plain decimal of at most ten digits; the series name may be
        // empty.
        const auto step = ParseNumber(fields[9], 10);
        auto series = Unescape(fields[10]);
        const auto good = ParseNumber(fields[11], 10);
        if (!step || !series || !good) return std::nullopt;
        held.Job.SerialStep = *step;
        held.Job.Series = std::move(*series);
        held.Job.Good = *good;
    }
    return held;
}

// The file's text: nothing when it is missing, an error text when it
// cannot be read or is too long.
struct FileText {
    bool Missing = false;
    std::string Text;
    std::optional<std::string> Error;
};

// Separates a file that does not exist, which callers treat as an empty table, from one that
// exists but could not be read, whose reason becomes the error text; the read is bounded by
// kUnitJobsMaxFileBytes.
FileText ReadBounded(const std::string& path) {
    FileText out;
    kit::FileRead read = kit::ReadRegularFile(path, kUnitJobsMaxFileBytes);
    if (read.fault == kit::FileFault::Missing) {
        out.Missing = true;
        return out;
    }
    if (!read.Ok()) {
        out.Error = read.reason;
        return out;
    }
    out.Text = std::move(read.bytes);
    return out;
}

}  // namespace

// One LF-terminated line per entry, in vector order, under the current header; a missing first
// serial number is written as a dash.
std::string UnitJobsText(const std::vector<HeldJob>& entries) {
    std::string text = std::string(kUnitJobsHeader) + "\n";
    for (const HeldJob& e : entries) {
        text += Escape(e.Port) + '\t' + Escape(e.Unit) + '\t' + Escape(e.Job.Chip) + '\t' + Escape(e.Job.ImageFile) +
                '\t' + Hex4(e.Job.FlashCrc) + '\t' + Hex4(e.Job.FlashSum) + '\t' + Hex4(e.Job.ConfigSum) + '\t' +
                Escape(e.Job.Job) + '\t' + (e.Job.SerialFirst ? Hex8(*e.Job.SerialFirst) : std::string("-")) + '\t' +
                std::to_string(e.Job.SerialStep) + '\t' + Escape(e.Job.Series) + '\t' + std::to_string(e.Job.Good) +
                '\n';
    }
    return text;
}

// The whole text is rejected when any part is bad, so a caller never gets a partial table. A CR
// before an LF is dropped, so files with CRLF endings read the same.
std::optional<std::vector<HeldJob>> ParseUnitJobs(std::string_view text) {
    if (text.size() > kUnitJobsMaxFileBytes) return std::nullopt;
    // The header names the version, which says how many fields a line has.
    const std::string_view current = kUnitJobsHeader, second = kUnitJobsHeaderV2, first = kUnitJobsHeaderV1;
    size_t fieldCount = 0;
    if (text.starts_with(current)) {
        text.remove_prefix(current.size());
        fieldCount = kFieldCount;
    } else if (text.starts_with(second)) {
        text.remove_prefix(second.size());
        fieldCount = kFieldCountV2;
    } else if (text.starts_with(first)) {
        text.remove_prefix(first.size());
        fieldCount = kFieldCountV1;
    } else {
        return std::nullopt;
    }
    // A header followed by more text on its line fails here, because the next character must be CR
    // or LF.
    if (text.starts_with('\r')) text.remove_prefix(1);
    if (!text.starts_with('\n')) return std::nullopt;
    text.remove_prefix(1);
    std::vector<HeldJob> entries;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // every line ends in LF
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const auto held = ParseLine(line, fieldCount);
        // The count is checked before the duplicate removal below, so it counts lines read, not
        // distinct units.
        if (!held || entries.size() == kUnitJobsMaxEntries) return std::nullopt;
        // A unit appears once; a later line would be the newer one.
        std::erase_if(entries, [&](const HeldJob& e) { return e.Port == held->Port && e.Unit == held->Unit; });
        // Appending after the removal keeps the vector ordered by the last line on which each unit
        // appeared.
        entries.push_back(*held);
        text.remove_prefix(end + 1);
    }
    return entries;
}

// Clears the entries first, so after a missing, unreadable or malformed file no job is known; only
// the last two cases return a text.
std::optional<std::string> UnitJobStore::Load() {
    entries_.clear();
    const FileText file = ReadBounded(path_);
    if (file.Missing) return std::nullopt;
    if (file.Error) return path_ + ": " + *file.Error + "; no unit's job is known.";
    auto entries = ParseUnitJobs(file.Text);
    if (!entries) return path_ + ": not a units' job file; no unit's job is known.";
    entries_ = std::move(*entries);
    return std::nullopt;
}

std::optional<UnitJob> UnitJobStore::Find(const std::string& port, const std::string& unit) const {
    for (const HeldJob& e : entries_)
        if (e.Port == port && e.Unit == unit) return e.Job;
    return std::nullopt;
}

// Leaves the entries as they are when the file is missing, unreadable or does not parse, so the
// caller's following Save writes the in-memory table over it.
void UnitJobStore::Reread() {
    const FileText file = ReadBounded(path_);
    if (file.Missing || file.Error) return;
    // Jobs saved by another process since; an unreadable file is replaced by what is known here.
    if (auto entries = ParseUnitJobs(file.Text)) entries_ = std::move(*entries);
}

// The unit's old entry is always removed, so a field over the limit or an empty port leaves the
// unit's job unknown. New entries go to the end, and the save result is returned while the change
// stays in memory.
std::optional<std::string> UnitJobStore::Set(const std::string& port, const std::string& unit, const UnitJob& job) {
    Reread();
    std::erase_if(entries_, [&](const HeldJob& e) { return e.Port == port && e.Unit == unit; });
    // A text the file could not hold again is not kept: that unit's job stays unknown.
    const bool fits = port.size() <= kUnitJobsMaxField && unit.size() <= kUnitJobsMaxField &&
                      job.Chip.size() <= kUnitJobsMaxField && job.ImageFile.size() <= kUnitJobsMaxField &&
                      job.Job.size() <= kUnitJobsMaxField && job.Series.size() <= kUnitJobsMaxField;
    if (fits && !port.empty()) entries_.push_back({port, unit, job});
    // Keeps the newest entries: 64 entries reread plus one new unit gives 65, and the first,
    // oldest one is erased.
    if (entries_.size() > kUnitJobsMaxEntries)
        entries_.erase(entries_.begin(), entries_.end() - static_cast<std::ptrdiff_t>(kUnitJobsMaxEntries));
    return Save();
}

// Units match as exact (port, unit) pairs; when none of them is in the table nothing is written
// and no error is returned.
std::optional<std::string> UnitJobStore::Forget(const std::vector<std::pair<std::string, std::string>>& units) {
    Reread();
    const size_t before = entries_.size();
    std::erase_if(entries_, [&](const HeldJob& e) {
        return std::find(units.begin(), units.end(), std::make_pair(e.Port, e.Unit)) != units.end();
    });
    if (entries_.size() == before) return std::nullopt;
    return Save();
}

// Computes the number this chip got as first + good × step, then counts the chip and saves at
// once, so the next call yields the next number, in this process or another. Example: first
// 0x00001000, step 2 and Good 3 give 0x1006 and leave Good at 4. A failed save goes into error,
// but the number is still returned. An unknown unit, or one with no first number, yields nothing
// and writes nothing.
std::optional<uint32_t> UnitJobStore::TakeOwnSerial(const std::string& port, const std::string& unit,
                                                    std::string& error) {
    Reread();
    for (HeldJob& e : entries_) {
        if (e.Port != port || e.Unit != unit) continue;
        if (!e.Job.SerialFirst) return std::nullopt;
        const uint32_t number = *e.Job.SerialFirst + e.Job.Good * e.Job.SerialStep;
        ++e.Job.Good;
        if (const auto saved = Save()) error = *saved;
        return number;
    }
    return std::nullopt;
}

std::optional<std::string> UnitJobStore::Save() {
    // An empty path means no state file: the entries live only in memory and saving reports
    // success.
    if (path_.empty()) return std::nullopt;
    if (auto error = kit::WriteFileAtomically(path_, UnitJobsText(entries_))) return path_ + ": " + *error;
    return std::nullopt;
}

}  // namespace app
