/*
 * Keeps serial-number series in an append-only journal that several processes share. Every change
 * is one sealed line, and the in-memory state in Impl::series is rebuilt by replaying those lines.
 * Each public call that touches the journal takes the file's lock. CatchUp then applies the lines
 * others appended since this object last read, and only after that are the rules checked and a new
 * line written through Write, which also applies it locally. A series draws values from its own
 * streams, from leased ranges or from a list file's lines; Reserve, NoteUsed, NoteBurned and End
 * write the lines, and Summary reports them.
 */
#include "ledger/Ledger.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "kit/FolderPath.h"
#include "ledger/JournalFile.h"
#include "ledger/JournalLine.h"
#include "ledger/ListFile.h"
#include "ledger/Ranges.h"

namespace ledger {

namespace {

// The journal's first line: its tag and the version of its entries.
constexpr std::string_view kHeaderTag = "rombex-serial-ledger";
// ApplyLine refuses a journal whose header names a higher version; an equal or lower one is read.
constexpr uint32_t kVersion = 1;
// CatchUp reads in pieces of this size. A line longer than a piece stays in the buffer until its
// '\n' arrives.
constexpr size_t kReadChunk = 1u << 20;
// Reserve hands out at most this many values per call. NoteUnnoted uses the same bound to tell a
// reservation from a longer run recovered from a damaged line.
constexpr size_t kMaxReserve = 1024;

// For messages: at least eight uppercase digits after 0x, so 0x2A gives '0x0000002A'.
std::string Hex8(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

std::string HexList(const std::vector<uint32_t>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + Hex8(values[i]);
    return text;
}

// The four bytes written to a chip: 0x01020304 gives 01 02 03 04 when big-endian and 04 03 02 01
// otherwise.
std::vector<uint8_t> NumberBytes(uint32_t value, bool bigEndian) {
    std::vector<uint8_t> bytes(4);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (bigEndian ? 24 - 8 * i : 8 * i));
    return bytes;
}

// A record's UUID in sixteen bytes when it has the usual form.
using CompactUuid = std::array<uint8_t, 16>;

// Only the 36-character lowercase 8-4-4-4-12 form is packed. Uppercase or any other text returns
// nullopt, and Apply then keeps the record's text as it is in GoodOther.
std::optional<CompactUuid> Compact(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    CompactUuid uuid{};
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return std::nullopt;
            continue;
        }
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return std::nullopt;
        // n counts hex digits with the dashes skipped: an even n fills the high half of byte n/2,
        // an odd n its low half.
        uuid[n / 2] = static_cast<uint8_t>(uuid[n / 2] | (n % 2 ? d : d << 4));
        ++n;
    }
    return uuid;
}

// The inverse of Compact: dashes go before bytes 4, 6, 8 and 10, giving back the 36-character
// form.
std::string UuidText(const CompactUuid& uuid) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < uuid.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[uuid[i] >> 4]);
        text.push_back(digits[uuid[i] & 15]);
    }
    return text;
}

std::optional<std::array<uint8_t, 32>> ParseSha(std::string_view text) {
    if (text.size() != 64) return std::nullopt;
    std::array<uint8_t, 32> sha{};
    for (size_t i = 0; i < 64; ++i) {
        // ParseHex is applied to one digit at a time, and it accepts either case.
        const auto d = journal::ParseHex(text.substr(i, 1));
        if (!d) return std::nullopt;
        sha[i / 2] = static_cast<uint8_t>(sha[i / 2] | (i % 2 ? *d : *d << 4));
    }
    return sha;
}

// KindOf lets a list file win over the plant flag.
enum class Kind { Numbers, List, Plant };

Kind KindOf(const Scheme& scheme) {
    if (!scheme.ListFile.empty()) return Kind::List;
    return scheme.Plant ? Kind::Plant : Kind::Numbers;
}

// Where one stream of a series stands: Start is the start its definition gave, which Admit
// compares to tell a kept stream from a moved one.
struct StreamState {
    uint32_t Start = 0;
    // Kept 64 bits wide because it can stand one step past 0xFFFFFFFF.
    uint64_t Cursor = 0;  // where the next value is looked for
    // Runs in journal order; AddTaken extends the last run when the new one continues it.
    std::vector<Range> Taken;
};

// One series as the journal tells it. A series whose definition line was
// lost (damaged) still holds the values its other lines took.
struct Series {
    std::string Name;
    Scheme Def;
    bool Defined = false;
    bool Overlap = false;  // forced over other series' values at its address
    bool Ended = false;
    // The list's line count written in the last definition line; Summary uses it when the list has
    // not been read.
    uint32_t ListCount = 0;
    std::vector<StreamState> Streams{1};
    std::vector<Range> Leases;
    // Leases before this one have no free number left (taken values are
    // never given back).
    mutable size_t OpenLease = 0;
    // Values by key (a number, or a list's line): the good chips' records,
    // the fates of the others, those reserved and not yet noted, and of
    // them those this object handed out and awaits.
    std::unordered_map<uint32_t, CompactUuid> Good;
    // Good records whose text is not a compact UUID, such as '-' for a record with none.
    std::unordered_map<uint32_t, std::string> GoodOther;
    // Ordered by key so that Summary can merge fates and gaps into one ascending list.
    std::map<uint32_t, std::string> Fates;
    std::unordered_set<uint32_t> Unnoted;
    // Only this object's reservations. Values another process reserved show up in Unnoted and are
    // kept out of Summary's gaps only through this set.
    std::unordered_set<uint32_t> Pending;
    // A list: each used line's digest, and its value's text unless secret.
    std::unordered_map<uint32_t, std::array<uint8_t, 32>> LineSha;
    std::unordered_map<uint32_t, std::string> LineText;
    std::optional<ListFileContent> Content;  // the file as last read
    std::string ContentPath;
    // Set when a reservation line names a line whose digest differs from the loaded file; LoadList
    // then reads the file again.
    bool ContentStale = false;

    Kind SeriesKind() const { return KindOf(Def); }
    // Looks at every stream whatever the address; TakenBy is the variant that also sees other
    // series.
    bool Holds(uint64_t value) const {
        for (const auto& stream : Streams)
            for (auto it = stream.Taken.rbegin(); it != stream.Taken.rend(); ++it)
                if (it->Holds(value)) return true;
        return false;
    }
    uint64_t TakenCount() const {
        uint64_t n = 0;
        for (const auto& stream : Streams)
            for (const auto& range : stream.Taken) n += range.Count();
        return n;
    }
};

// Merges only when step and address match and the new run begins one step after the last. For
// example, 10-20 on step 2 followed by 22-30 becomes 10-30.
void AddTaken(StreamState& stream, const Range& range) {
    if (!stream.Taken.empty()) {
        Range& last = stream.Taken.back();
        if (last.Step == range.Step && last.Address == range.Address &&
            uint64_t{last.Last} + last.Step == range.First) {
            last.Last = range.Last;
            return;
        }
    }
    stream.Taken.push_back(range);
}

// The S line that ApplyDefinition reads back: key=value fields, the optional ones only when set,
// and the cursors last. A cursor of 1<<32 comes out as the nine digits '100000000', hence the wide
// case when it is read.
std::string DefinitionBody(const std::string& name, const Scheme& scheme, bool overlap,
                           const std::vector<uint64_t>& cursors, uint32_t listCount) {
    using namespace journal;
    std::string body = "S " + Escape(name) + " a=" + Hex(scheme.Address) + " be=" + (scheme.BigEndian ? "1" : "0") +
                       " st=" + Hex(scheme.Step);
    if (!scheme.Starts.empty()) {
        body += " s=";
        for (size_t i = 0; i < scheme.Starts.size(); ++i) body += (i ? "," : "") + Hex(scheme.Starts[i]);
    }
    if (scheme.Last) body += " l=" + Hex(*scheme.Last);
    if (!scheme.ListFile.empty()) body += " f=" + Escape(scheme.ListFile) + " lc=" + std::to_string(listCount);
    if (scheme.Secret) body += " sec=1";
    if (scheme.Plant) body += " p=1";
    if (overlap) body += " o=1";
    body += " n=";
    for (size_t i = 0; i < cursors.size(); ++i) body += (i ? "," : "") + Hex(cursors[i]);
    return body;
}

}  // namespace

// One per opened journal: Ledger::Open replaces it as a whole, so no state outlives a reopen.
struct Ledger::Impl {
    std::string path;
    JournalFile file;
    // Always the end of the last line applied, or of the journal after a cut, so the next CatchUp
    // starts at a line boundary.
    uint64_t offset = 0;  // the journal is read up to here
    uint64_t lines = 0;   // lines read
    std::vector<std::string> notes;
    std::map<std::string, Series> series;
    // Reused by Apply to keep its room. The views point into the body being applied and are valid
    // only during that call.
    std::vector<std::string_view> fields;  // of the line being applied

    std::string Prefix() const { return "serial ledger " + path + ": "; }

    // Open writes this into an empty file, and Write prepends it when offset is still 0.
    static std::string HeaderLine() { return journal::Seal(std::string(kHeaderTag) + " " + std::to_string(kVersion)); }

    // --- reading ---------------------------------------------------------

    // Reads what was appended since the last call; with forWrite, cuts a
    // torn last line so that the next append starts a line of its own.
    std::optional<std::string> CatchUp(bool forWrite) {
        uint64_t size = 0;
        if (auto error = file.Size(size)) return Prefix() + *error;
        // Reading resumes at the new end; nothing already applied is undone.
        if (size < offset) {
            notes.push_back(Prefix() + "the file is shorter than it was; what was read from it stays taken");
            offset = size;
        }
        std::string buffer, chunk;
        // bufferStart is the file offset of buffer[0]; readTo is where the next piece is read.
        uint64_t bufferStart = offset, readTo = offset;
        // A line whose check failed, the last so far: damaged when a line
        // follows it, torn when it is the last.
        bool bad = false;
        uint64_t badStart = 0;
        std::string badLine;
        while (readTo < size) {
            if (auto error = file.ReadAt(readTo, std::min<uint64_t>(size - readTo, kReadChunk), chunk))
                return Prefix() + *error;
            // The file ended sooner than Size reported; what was read is still handled below.
            if (chunk.empty()) break;
            readTo += chunk.size();
            buffer += chunk;
            size_t at = 0;
            for (size_t end; (end = buffer.find('\n', at)) != std::string::npos; at = end + 1) {
                // A bad line is judged only once another complete line follows it: it is then
                // damaged, and its values are salvaged. A bad line with nothing after it may be a
                // torn end and stays pending.
                if (bad) {
                    // Whose file it is, only its first line tells.
                    if (lines == 1) return Prefix() + "not a serial ledger, or its first line is damaged";
                    ApplyDamaged(badLine);
                    notes.push_back(Prefix() + "line " + std::to_string(lines) +
                                    " is damaged; skipped, but any value it names stays taken");
                    bad = false;
                }
                ++lines;
                // The view includes the '\n'; Unseal strips it.
                const std::string_view line(buffer.data() + at, end - at + 1);
                const auto body = journal::Unseal(line);
                if (!body) {
                    bad = true;
                    // Kept as a file offset so a torn last line can be cut there.
                    badStart = bufferStart + at;
                    badLine.assign(line);
                    continue;
                }
                // An error stops reading here: offset stays after the last line applied, and the
                // caller does not write.
                if (auto error = ApplyLine(*body)) return error;
                // Read this far for good, whatever stops a later line.
                offset = bufferStart + end + 1;
            }
            // Only the partial line after the last '\n' is carried into the next piece.
            buffer.erase(0, at);
            bufferStart += at;
        }
        // Whatever follows the last complete line starts at bufferStart. A pending bad line moves
        // the end back to its own start, and its count is taken back so the next line reuses its
        // number.
        uint64_t end = bufferStart;
        if (bad) {
            end = badStart;
            --lines;
        }
        // Nothing valid was read from a non-empty file. It is treated as torn only when it is
        // shorter than the header and is a prefix of it; for example, the first ten bytes of the
        // header are cut to 0 by a writer, and anything else is refused.
        if (end == 0 && size > 0) {
            // Only a torn first line of our own is cut: a file that is not a
            // ledger is left as it is.
            std::string head;
            if (auto error = file.ReadAt(0, std::min<uint64_t>(size, 256), head)) return Prefix() + *error;
            if (size >= HeaderLine().size() || !HeaderLine().starts_with(head)) return Prefix() + "not a serial ledger";
        }
        // Only writers cut. A reader leaves the tail, and because offset points at its start, the
        // next CatchUp reads it again.
        if (end < size && forWrite) {
            if (auto error = file.Truncate(end)) return Prefix() + *error;
            notes.push_back(Prefix() + "cut a torn last line (" + std::to_string(size - end) + " bytes)");
        }
        offset = end;
        return std::nullopt;
    }

    // A line's entry applied to the state; an error only for a journal
    // this program must not write to.
    std::optional<std::string> ApplyLine(std::string_view body) {
        // The first line must be the header. A later line that begins with the tag is also checked
        // for its version, so a newer program's header anywhere stops reading.
        if (lines == 1 || body.starts_with(kHeaderTag)) {
            const auto fields = journal::Split(body, ' ');
            if (fields.size() >= 2 && fields[0] == kHeaderTag) {
                const auto version = journal::ParseDecimal(fields[1]);
                if (!version) return Prefix() + "its version cannot be read";
                if (*version > kVersion)
                    return Prefix() + "written by a newer program (version " + std::to_string(*version) + ")";
                return std::nullopt;
            }
            if (lines == 1) return Prefix() + "not a serial ledger";
        }
        // Unknown lines are skipped with a note; they do not make the journal unwritable.
        if (!Apply(body)) notes.push_back(Prefix() + "line " + std::to_string(lines) + " is not understood; skipped");
        return std::nullopt;
    }

    // What a damaged line may still tell: the values a reservation, a use
    // or a burn names are kept taken (a value taken by mistake is a gap; one
    // missed could be a repeat). Nothing else of it is believed.
    void ApplyDamaged(std::string_view line) {
        // The seal is cut at the last ' *' without being checked. The fields left are believed
        // only for the values they name.
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (const size_t seal = line.rfind(" *"); seal != std::string_view::npos) line = line.substr(0, seal);
        const auto f = journal::Split(line, ' ');
        // Only reservations, uses and burns are salvaged; damaged S, E and L lines tell nothing.
        if (f.size() < 5 || (f[0] != "R" && f[0] != "U" && f[0] != "B")) return;
        const auto name = journal::Unescape(f[1]);
        const auto stream = journal::ParseDecimal(f[2]);
        if (!name || name->empty() || !stream || *stream >= kStreams) return;
        Series& s = Named(*name);
        // For U and B lines, fields 3 and 4 are the key's kind and the key.
        if (f[0] != "R") {
            if (const auto key = KeyOf(f[3], f[4])) KeepTaken(s, *stream, *key);
            return;
        }
        // A list reservation's field 4 holds its line numbers; the digests after it are not needed
        // to keep the lines taken.
        if (f[3] == "L") {
            for (const auto item : journal::Split(f[4], ','))
                if (const auto line = journal::ParseDecimal(item)) KeepTaken(s, *stream, *line);
            return;
        }
        // Unlike ApplyReservation, a malformed item is skipped here rather than failing the line,
        // so the readable runs still count.
        if (f[3] != "N" || f.size() != 7) return;
        const auto step = journal::ParseHex(f[4]), address = journal::ParseHex(f[5]);
        if (!step || *step == 0 || !address) return;
        if (s.Streams.size() <= *stream) s.Streams.resize(*stream + 1);
        for (const auto item : journal::Split(f[6], ',')) {
            const size_t dash = item.find('-');
            if (dash == std::string_view::npos) continue;
            const auto first = journal::ParseHex(item.substr(0, dash)), last = journal::ParseHex(item.substr(dash + 1));
            if (first && last && *first <= *last) {
                AddTaken(s.Streams[*stream], {*first, *last, *step, *address});
                NoteUnnoted(s, {*first, *last, *step, *address});
            }
        }
    }

    // The values of a reservation await their fate; a run longer than any
    // reservation (from a damaged line) is only kept taken.
    static void NoteUnnoted(Series& s, const Range& range) {
        // For example, 0-800 on step 1 holds 2049 values, more than any Reserve call writes, so
        // those values are kept taken but not reported as gaps.
        if (range.Count() > kMaxReserve) return;
        // v is 64 bits wide, so the loop ends even when Last is 0xFFFFFFFF.
        for (uint64_t v = range.First; v <= range.Last; v += range.Step) s.Unnoted.insert(static_cast<uint32_t>(v));
    }

    // A series is created on its first mention by any line and stays undefined until an S line
    // arrives; its name is set only once.
    Series& Named(const std::string& name) {
        Series& s = series[name];
        if (s.Name.empty()) s.Name = name;
        return s;
    }

    // Number keys are hexadecimal; list keys are decimal line numbers.
    static std::optional<uint32_t> KeyOf(std::string_view kind, std::string_view key) {
        if (kind == "N") return journal::ParseHex(key);
        if (kind == "L") return journal::ParseDecimal(key);
        return std::nullopt;
    }

    // A value a line names stays taken even when the line that took it was
    // lost.
    static void KeepTaken(Series& s, size_t stream, uint32_t key) {
        // A value already held adds nothing. Otherwise it becomes a one-value run with step 1 for
        // a list, at least 1 otherwise, at the series' address.
        if (s.Holds(key)) return;
        if (stream >= s.Streams.size()) s.Streams.resize(stream + 1);
        const bool list = s.SeriesKind() == Kind::List;
        AddTaken(s.Streams[stream], {key, key, list ? 1 : std::max<uint32_t>(s.Def.Step, 1), s.Def.Address});
    }

    // Dispatches on the first field: S definition, E end, L lease, R reservation, U use and B
    // burn, each with the field count its form needs.
    bool Apply(std::string_view body) {
        journal::Split(body, ' ', fields);
        const auto& f = fields;
        if (f.size() < 2) return false;
        const auto name = journal::Unescape(f[1]);
        if (!name || name->empty()) return false;
        const std::string_view kind = f[0];
        if (kind == "S") return ApplyDefinition(*name, f);
        if (kind == "E" && f.size() == 2) {
            Named(*name).Ended = true;
            return true;
        }
        if (kind == "L" && f.size() == 4) {
            const auto first = journal::ParseHex(f[2]), last = journal::ParseHex(f[3]);
            if (!first || !last || *first > *last) return false;
            Series& s = Named(*name);
            // The lease takes the definition known so far; ApplyDefinition restamps every lease,
            // so a lease read before its S line still ends up right.
            s.Leases.push_back({*first, *last, std::max<uint32_t>(s.Def.Step, 1), s.Def.Address});
            return true;
        }
        if (f.size() < 4) return false;
        const auto stream = journal::ParseDecimal(f[2]);
        // Stream numbers at or past kStreams reject the line.
        if (!stream || *stream >= kStreams) return false;
        if (kind == "R") return ApplyReservation(*name, *stream, f);
        if ((kind == "U" && f.size() == 7) || (kind == "B" && f.size() == 6)) {
            const auto key = KeyOf(f[3], f[4]);
            const auto text = journal::Unescape(f[5]);
            if (!key || !text) return false;
            Series& s = Named(*name);
            // A use or a burn also marks the value taken, which covers a reservation line that was
            // lost.
            KeepTaken(s, *stream, *key);
            s.Pending.erase(*key);
            s.Unnoted.erase(*key);
            if (kind == "B") {
                // A burn never overrides a good use, while a good use erases any fate noted before
                // it.
                if (!s.Good.count(*key) && !s.GoodOther.count(*key)) s.Fates[*key] = *text;
            } else if (f[6] == "1") {
                s.Fates.erase(*key);
                if (const auto uuid = Compact(*text))
                    s.Good[*key] = *uuid;
                else
                    s.GoodOther[*key] = *text;
            } else {
                // Any flag other than "1" records the chip as failed.
                s.Fates[*key] = "chip failed";
            }
            return true;
        }
        return false;
    }

    // Each S line replaces the whole definition. Unknown keys are passed over, but a malformed
    // value of a known key, or a field without '=', rejects the line.
    bool ApplyDefinition(const std::string& name, const std::vector<std::string_view>& f) {
        Scheme def;
        def.On = true;
        def.Series = name;
        std::vector<uint64_t> cursors;
        uint32_t listCount = 0;
        bool overlap = false;
        for (size_t i = 2; i < f.size(); ++i) {
            const size_t eq = f[i].find('=');
            if (eq == std::string_view::npos) return false;
            const std::string_view key = f[i].substr(0, eq), value = f[i].substr(eq + 1);
            auto hex = [&](uint32_t& out) {
                const auto v = journal::ParseHex(value);
                if (v) out = *v;
                return v.has_value();
            };
            bool ok = true;
            if (key == "a") {
                ok = hex(def.Address);
            } else if (key == "be") {
                def.BigEndian = value == "1";
            } else if (key == "st") {
                ok = hex(def.Step);
            } else if (key == "s" || key == "n") {
                for (const auto item : journal::Split(value, ',')) {
                    const auto v = journal::ParseHex(item);
                    // A cursor may stand one step past 0xFFFFFFFF.
                    const auto wide = key == "n" && item.size() == 9 && item[0] == '1'
                                          ? journal::ParseHex(item.substr(1))
                                          : std::nullopt;
                    if (!v && !wide) return false;
                    if (key == "s")
                        def.Starts.push_back(*v);
                    else
                        cursors.push_back(v ? uint64_t{*v} : (uint64_t{1} << 32) + *wide);
                }
            } else if (key == "l") {
                uint32_t last = 0;
                ok = hex(last);
                def.Last = last;
            } else if (key == "f") {
                const auto file = journal::Unescape(value);
                ok = file && !file->empty();
                if (ok) def.ListFile = *file;
            } else if (key == "lc") {
                const auto n = journal::ParseDecimal(value);
                ok = n.has_value();
                listCount = n.value_or(0);
            } else if (key == "sec") {
                def.Secret = value == "1";
            } else if (key == "p") {
                def.Plant = value == "1";
            } else if (key == "o") {
                overlap = value == "1";
            }  // keys of later versions are passed over
            if (!ok) return false;
        }
        Series& s = Named(name);
        s.Def = def;
        s.Defined = true;
        s.Overlap = overlap;
        s.ListCount = listCount;
        // A numbers series has one stream per start, and at least one; list and plant series have
        // one.
        const size_t count = std::max<size_t>(1, KindOf(def) == Kind::Numbers ? def.Starts.size() : 1);
        // Fewer streams than before: the others' values stay taken, in the first.
        for (size_t i = count; i < s.Streams.size(); ++i)
            for (const auto& range : s.Streams[i].Taken) s.Streams[0].Taken.push_back(range);
        // Streams keep their Start and Cursor unless the line lists them.
        s.Streams.resize(count);
        for (size_t i = 0; i < s.Streams.size(); ++i) {
            if (i < def.Starts.size()) s.Streams[i].Start = def.Starts[i];
            if (i < cursors.size()) s.Streams[i].Cursor = cursors[i];
        }
        // Leases read before this definition take its step and address.
        for (auto& lease : s.Leases) {
            lease.Step = std::max<uint32_t>(def.Step, 1);
            lease.Address = def.Address;
        }
        return true;
    }

    // R NAME STREAM N STEP ADDRESS FIRST-LAST,...   (numbers)
    // R NAME STREAM L LINE,... SHA,... [TEXT,...]   (a list's lines)
    bool ApplyReservation(const std::string& name, uint32_t streamIndex, const std::vector<std::string_view>& f) {
        // The line's series is created if no definition has been seen yet.
        Series& s = Named(name);
        // A stream beyond the defined ones is grown rather than refused, so its values stay taken.
        if (s.Streams.size() <= streamIndex) s.Streams.resize(streamIndex + 1);
        StreamState& stream = s.Streams[streamIndex];
        if (f[3] == "N" && f.size() == 7) {
            const auto step = journal::ParseHex(f[4]), address = journal::ParseHex(f[5]);
            if (!step || *step == 0 || !address) return false;
            std::vector<Range> ranges;
            // Every item is parsed before anything is applied, so a malformed line changes
            // nothing.
            for (const auto item : journal::Split(f[6], ',')) {
                const size_t dash = item.find('-');
                if (dash == std::string_view::npos) return false;
                const auto first = journal::ParseHex(item.substr(0, dash)),
                           last = journal::ParseHex(item.substr(dash + 1));
                if (!first || !last || *first > *last) return false;
                ranges.push_back({*first, *last, *step, *address});
            }
            for (const auto& range : ranges) {
                AddTaken(stream, range);
                // The cursor moves past the last run: a run 10-1F on step 1 leaves it at 0x20. It
                // is 64 bits wide, so 0xFFFFFFFF + 1 fits.
                stream.Cursor = uint64_t{range.Last} + range.Step;
                NoteUnnoted(s, range);
            }
            return true;
        }
        if (f[3] == "L" && (f.size() == 6 || f.size() == 7)) {
            // Lines and digests pair up by position; the texts are optional but must then pair up
            // too.
            const auto lineFields = journal::Split(f[4], ','), shaFields = journal::Split(f[5], ',');
            if (lineFields.size() != shaFields.size()) return false;
            std::vector<std::string_view> texts;
            if (f.size() == 7) texts = journal::Split(f[6], ',');
            if (!texts.empty() && texts.size() != lineFields.size()) return false;
            for (size_t i = 0; i < lineFields.size(); ++i) {
                const auto line = journal::ParseDecimal(lineFields[i]);
                const auto sha = ParseSha(shaFields[i]);
                if (!line || !sha) return false;
                AddTaken(stream, {*line, *line, 1, s.Def.Address});
                stream.Cursor = uint64_t{*line} + 1;
                s.Unnoted.insert(*line);
                s.LineSha[*line] = *sha;
                if (!texts.empty()) s.LineText[*line] = std::string(texts[i]);
                // With a list already loaded, a reserved line that is absent or differs makes the
                // next LoadList read the file again.
                if (s.Content) {
                    const ListValue* value = LineOf(s, *line);
                    if (!value || value->Sha != *sha) s.ContentStale = true;
                }
            }
            return true;
        }
        return false;
    }

    // --- writing ---------------------------------------------------------

    std::optional<std::string> Write(const std::string& body) {
        // Callers hold the lock and have just caught up, so offset is the file's size. An empty
        // file gets the header in the same append as the line.
        std::string bytes;
        if (offset == 0) bytes = HeaderLine();
        bytes += journal::Seal(body);
        const bool header = offset == 0;
        if (auto error = file.Append(bytes)) return Prefix() + *error;
        offset += bytes.size();
        lines += header ? 2 : 1;
        // The line is applied locally instead of being read back, and offset already points past
        // it, so CatchUp does not apply it twice.
        Apply(body);
        return std::nullopt;
    }

    // --- the rules -------------------------------------------------------

    // The run of taken values that holds value, for the series: its own
    // (any stream, any address) and, unless it was forced over them, every
    // other number series' at its address.
    const Range* TakenBy(const Series& s, uint64_t value) const {
        // The series' own runs come first. A series forced over others, and any list, looks no
        // further.
        for (const auto& stream : s.Streams)
            for (auto it = stream.Taken.rbegin(); it != stream.Taken.rend(); ++it)
                if (it->Holds(value)) return &*it;
        if (s.Overlap || s.SeriesKind() == Kind::List) return nullptr;
        for (const auto& [name, other] : series) {
            // Other defined list series are skipped, but series without a definition are counted,
            // since their values stay taken.
            if (&other == &s || (other.Defined && other.SeriesKind() == Kind::List)) continue;
            for (const auto& stream : other.Streams)
                for (const auto& range : stream.Taken)
                    if (range.Address == s.Def.Address && range.Holds(value)) return &range;
        }
        return nullptr;
    }

    // The first free value at or after from on step, up to last.
    std::optional<uint32_t> FreeFrom(const Series& s, uint64_t from, uint32_t step, uint32_t last) const {
        // Kept 64 bits wide so that stepping past a last of 0xFFFFFFFF ends the loop instead of
        // wrapping.
        uint64_t value = from;
        while (value <= last) {
            const Range* hit = TakenBy(s, value);
            if (!hit) return static_cast<uint32_t>(value);
            // Every later value on a step the run's step divides is in the
            // run until its end.
            value = step % hit->Step == 0 ? value + ((uint64_t{hit->Last} - value) / step + 1) * step : value + step;
        }
        return std::nullopt;
    }

    // Empty for a series with an invalid scheme or of another kind, so NextFree and Reserve find
    // no stream in it.
    std::vector<Stream> StreamBounds(const Series& s) const {
        if (s.SeriesKind() != Kind::Numbers || SchemeError(s.Def)) return {};
        return StreamsOf(s.Def);
    }

    std::optional<uint32_t> NextFree(const Series& s, size_t stream) const {
        const uint32_t step = std::max<uint32_t>(s.Def.Step, 1);
        switch (s.SeriesKind()) {
            case Kind::Numbers: {
                const auto bounds = StreamBounds(s);
                if (stream >= bounds.size() || stream >= s.Streams.size()) return std::nullopt;
                return FreeFrom(s, s.Streams[stream].Cursor, step, bounds[stream].Last);
            }
            case Kind::Plant:
                // OpenLease stays advanced past each used-up lease, which holds because taken
                // values are never given back.
                for (; s.OpenLease < s.Leases.size(); ++s.OpenLease) {
                    const Range& lease = s.Leases[s.OpenLease];
                    if (const auto value = FreeFrom(s, lease.First, step, lease.Last)) return value;
                }
                return std::nullopt;
            case Kind::List: {
                if (!s.Content) return std::nullopt;
                const auto& values = s.Content->Values;
                // lower_bound needs Values ordered by Line. The first line at or after the cursor
                // that is not taken is the next one.
                auto it = std::lower_bound(values.begin(), values.end(), s.Streams[0].Cursor,
                                           [](const ListValue& v, uint64_t line) { return uint64_t(v.Line) < line; });
                for (; it != values.end(); ++it)
                    if (!s.Holds(static_cast<uint32_t>(it->Line))) return static_cast<uint32_t>(it->Line);
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // Binary search over the loaded values; nullptr when the list is not loaded or lacks the line.
    static const ListValue* LineOf(const Series& s, uint32_t line) {
        if (!s.Content) return nullptr;
        const auto& values = s.Content->Values;
        auto it = std::lower_bound(values.begin(), values.end(), line,
                                   [](const ListValue& v, uint32_t l) { return uint32_t(v.Line) < l; });
        return it != values.end() && uint32_t(it->Line) == line ? &*it : nullptr;
    }

    // Reads the series' list file when it is not read yet or has changed,
    // and checks every used line against it.
    std::optional<std::string> LoadList(Series& s, const std::string& path) {
        const auto stamp = StampOf(path);
        // The file is read again when it is not loaded, is stale, has another path, or its stamp
        // cannot be had or differs. The used lines are checked either way.
        if (!s.Content || s.ContentStale || s.ContentPath != path || !stamp || *stamp != s.Content->Stamp) {
            ListFileContent content;
            if (auto error = ReadListFile(path, s.Def.BigEndian, content)) return error;
            s.Content = std::move(content);
            s.ContentPath = path;
            s.ContentStale = false;
        }
        return CheckUsedLines(s, path);
    }

    std::optional<std::string> CheckUsedLines(Series& s, const std::string& path) {
        // Every reserved line must still exist in the file with the same digest; the first
        // mismatch marks the content stale and is returned.
        for (const auto& [line, sha] : s.LineSha) {
            const ListValue* value = LineOf(s, line);
            if (!value || value->Sha != sha) {
                s.ContentStale = true;
                return "list " + path + " changed: line " + std::to_string(line) + " was used and is now different";
            }
        }
        return std::nullopt;
    }

    // A value another series at the address took that the scheme's
    // streams would reach: that series' name and the value.
    std::optional<std::pair<std::string, uint64_t>> Overlap(const Scheme& scheme, const std::string& self) const {
        // Each stream's whole span is compared with the runs of every other number series at the
        // same address. Series without a definition are included, and the first common value found
        // is reported.
        const uint32_t step = std::max<uint32_t>(scheme.Step, 1);
        for (const auto& bounds : StreamsOf(scheme)) {
            const Range mine{bounds.First, bounds.Last, step, scheme.Address};
            for (const auto& [name, other] : series) {
                if (name == self || (other.Defined && other.SeriesKind() == Kind::List)) continue;
                for (const auto& stream : other.Streams)
                    for (const auto& range : stream.Taken)
                        if (range.Address == scheme.Address)
                            if (const auto value = CommonValue(mine, range)) return std::make_pair(name, *value);
            }
        }
        return std::nullopt;
    }

    // Whether a start lies among the values the series took: between the
    // first and the last value its stream took, or on any run of it.
    static bool InsideTaken(const Series& s, size_t streamIndex, uint32_t start) {
        // Anything from the stream's lowest first to its highest last counts, so a restart into a
        // gap between runs is refused too. A stream index past the streams checks only Holds.
        if (s.Holds(start)) return true;
        if (streamIndex >= s.Streams.size() || s.Streams[streamIndex].Taken.empty()) return false;
        uint32_t lo = UINT32_MAX, hi = 0;
        for (const auto& range : s.Streams[streamIndex].Taken) {
            lo = std::min(lo, range.First);
            hi = std::max(hi, range.Last);
        }
        return start >= lo && start <= hi;
    }

    std::string NextText(const Series& s) const {
        if (s.SeriesKind() == Kind::List) {
            const auto line = NextFree(s, 0);
            if (!line) return "series " + s.Name + ": the list is used up";
            return "series " + s.Name + ": next line " + std::to_string(*line) + " of " + s.ContentPath;
        }
        std::vector<std::string> parts;
        for (size_t i = 0; i < s.Streams.size(); ++i) {
            const auto next = NextFree(s, i);
            parts.push_back(next ? Hex8(*next) : std::string("used up"));
        }
        // A plant series reports having no leased numbers when its one stream finds nothing free.
        if (s.SeriesKind() == Kind::Plant && !NextFree(s, 0)) return "series " + s.Name + ": no leased numbers left";
        std::string text = "series " + s.Name + ": next ";
        for (size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
        return text;
    }

    std::string UsedUpText(const Series& s, size_t stream) const {
        switch (s.SeriesKind()) {
            case Kind::Plant: return "plant series " + s.Name + ": no leased numbers left";
            case Kind::List: return "series " + s.Name + " is used up (list " + s.Def.ListFile + ")";
            case Kind::Numbers: {
                const auto bounds = StreamBounds(s);
                if (stream < bounds.size())
                    return "series " + s.Name + " is used up (last " + Hex8(bounds[stream].Last) + ")";
                return "series " + s.Name + " is used up";
            }
        }
        return {};
    }

    // NeedsForce tells the caller that the same call with force would pass.
    Admission Refused(std::string message, bool needsForce = false) const {
        Admission a;
        a.NeedsForce = needsForce;
        a.Message = std::move(message);
        return a;
    }

    Admission Admit(const Scheme& scheme, bool force) {
        const std::string& name = scheme.Series;
        if (name.empty()) return Refused("the serial series has no name");
        // Schemes are validated and a list file is read before the lock is taken. Once the journal
        // has been caught up under the lock, the request is compared with what the journal holds.
        const Kind kind = KindOf(scheme);
        if (kind != Kind::List) {
            if (auto error = SchemeError(scheme)) return Refused(*error);
        }
        std::optional<ListFileContent> content;
        if (kind == Kind::List) {
            content.emplace();
            if (auto error = ReadListFile(scheme.ListFile, scheme.BigEndian, *content)) return Refused(*error);
        }
        JournalLock lock(file);
        if (lock.Error()) return Refused(Prefix() + *lock.Error());
        if (auto error = CatchUp(true)) return Refused(*error);

        auto found = series.find(name);
        Series* s = found == series.end() ? nullptr : &found->second;
        const size_t streamCount = kind == Kind::Numbers ? scheme.Starts.size() : 1;
        std::vector<uint64_t> cursors(streamCount);
        // A new stream starts at its given start; kept streams replace this below with their
        // cursor.
        for (size_t i = 0; i < streamCount && i < scheme.Starts.size(); ++i) cursors[i] = scheme.Starts[i];
        bool overlap = s && s->Overlap;
        // A series whose S line was lost counts as new, but the values it took are still checked.
        bool isNew = !s || !s->Defined;
        bool changed = isNew;

        if (isNew) {
            // A series whose definition was lost keeps the values it took.
            for (size_t i = 0; s && kind == Kind::Numbers && i < streamCount; ++i)
                if (InsideTaken(*s, i, scheme.Starts[i]))
                    return Refused("serial number " + Hex8(scheme.Starts[i]) + " of series " + name +
                                   " is already taken");
            if (kind == Kind::Numbers) {
                if (const auto other = Overlap(scheme, name)) {
                    if (!force)
                        return Refused("series " + name + " would reach number " + Hex8(other->second) +
                                           ", which series " + other->first + " took at address " +
                                           Hex8(scheme.Address),
                                       true);
                    // Recorded in the definition so that TakenBy ignores other series for it from
                    // now on.
                    overlap = true;
                }
            }
            if (kind == Kind::List) cursors[0] = content->Values.front().Line;
        } else {
            if (s->Ended) return Refused("series " + name + " has ended");
            const Scheme& had = s->Def;
            std::string differs;
            // Differences are checked in this order, and only the first one is reported.
            if (KindOf(had) != kind)
                differs = kind == Kind::List    ? "takes its values from a list"
                          : kind == Kind::Plant ? "is a plant series"
                                                : "has numbers of its own";
            else if (had.Address != scheme.Address)
                differs = "writes at " + Hex8(scheme.Address) + ", not " + Hex8(had.Address);
            else if (kind != Kind::List && had.Step != scheme.Step)
                differs = "steps by " + std::to_string(scheme.Step) + ", not " + std::to_string(had.Step);
            else if (had.BigEndian != scheme.BigEndian)
                differs = std::string("writes ") + (scheme.BigEndian ? "big" : "little") + "-endian, not " +
                          (had.BigEndian ? "big" : "little") + "-endian";
            else if (kind == Kind::Numbers && had.Starts.size() != scheme.Starts.size())
                differs =
                    "has " + std::to_string(scheme.Starts.size()) + " starts, not " + std::to_string(had.Starts.size());
            if (!differs.empty() && !force) return Refused("series " + name + " " + differs + " in this job", true);
            // A new S line is also written for a changed last, secrecy, list path or list size,
            // and below for a moved start.
            changed = !differs.empty() || had.Last != scheme.Last || had.Secret != scheme.Secret ||
                      had.ListFile != scheme.ListFile || (kind == Kind::List && s->ListCount != content->Values.size());
            const bool sameShape = KindOf(had) == kind && had.Starts.size() == scheme.Starts.size();
            if (kind == Kind::Numbers) {
                for (size_t i = 0; i < streamCount; ++i) {
                    const uint32_t start = scheme.Starts[i];
                    // An unchanged start keeps the stream's cursor.
                    if (sameShape && start == s->Streams[i].Start) {
                        cursors[i] = s->Streams[i].Cursor;
                        continue;
                    }
                    // When the shape changed, kStreams as index limits the check to Holds, and no
                    // next free number is offered.
                    if (InsideTaken(*s, sameShape ? i : kStreams, start)) {
                        const auto next = sameShape ? NextFree(*s, i) : std::nullopt;
                        return Refused("serial number " + Hex8(start) + " of series " + name + " is already taken" +
                                       (next ? "; the next free number is " + Hex8(*next) : std::string()));
                    }
                    changed = true;
                }
            } else if (kind == Kind::List) {
                // The used lines are checked against the freshly read file without touching the
                // series itself.
                Series probe;  // the used lines against the file as it is now
                probe.LineSha = s->LineSha;
                probe.Content = *content;
                if (auto error = CheckUsedLines(probe, scheme.ListFile)) return Refused(*error);
                cursors[0] = s->Streams[0].Cursor;
            } else {
                cursors[0] = s->Streams[0].Cursor;
            }
        }

        if (kind == Kind::List) {
            // The list read at the start is installed only once every check has passed.
            s = &Named(name);
            s->Content = std::move(*content);
            s->ContentPath = scheme.ListFile;
            s->ContentStale = false;
        }
        if (changed) {
            Scheme def = scheme;
            def.On = true;
            const uint32_t listCount =
                kind == Kind::List ? static_cast<uint32_t>(Named(name).Content->Values.size()) : 0;
            // Nothing is written when the definition is unchanged, so admitting the same scheme
            // again leaves the journal as it is.
            if (auto error = Write(DefinitionBody(name, def, overlap, cursors, listCount))) return Refused(*error);
        }
        Series& admitted = Named(name);
        Admission a;
        a.Ok = true;
        if (isNew) {
            if (kind == Kind::List)
                a.Message = "series " + name + ": new, list " + scheme.ListFile + ", " +
                            std::to_string(admitted.Content->Values.size()) + " values";
            else if (kind == Kind::Plant)
                a.Message = "series " + name + ": new plant series, numbers from leases";
            else
                a.Message = "series " + name + ": new, first " + HexList(scheme.Starts);
            if (overlap) a.Message += " (overlapping other series, as confirmed)";
            return a;
        }
        bool any = false;
        for (size_t i = 0; i < admitted.Streams.size(); ++i) any = any || NextFree(admitted, i);
        // A plant series is admitted even with no free number; any other used-up series is
        // refused.
        if (!any && kind != Kind::Plant) return Refused(UsedUpText(admitted, 0));
        a.Message = NextText(admitted);
        return a;
    }

    // Takes the lock and catches up first, so values another process reserved are already taken.
    std::vector<Value> Reserve(const std::string& name, int streamArg, size_t count, std::string& error) {
        std::vector<Value> values;
        JournalLock lock(file);
        if (lock.Error()) {
            error = Prefix() + *lock.Error();
            return values;
        }
        if (auto e = CatchUp(true)) {
            error = *e;
            return values;
        }
        auto found = series.find(name);
        if (found == series.end() || !found->second.Defined) {
            error = "no serial series " + name;
            return values;
        }
        Series& s = found->second;
        if (s.Ended) {
            error = "series " + name + " has ended";
            return values;
        }
        count = std::min(count, kMaxReserve);
        // The count is capped at kMaxReserve; a count of 0 returns no values and no error.
        if (count == 0) return values;
        const Kind kind = s.SeriesKind();
        // One stream: one counter, whichever channel asks.
        const bool streams = kind == Kind::Numbers && s.Streams.size() > 1;
        // streamArg matters only for a numbers series with several streams; any other series uses
        // stream 0.
        if (streams && (streamArg < 0 || static_cast<size_t>(streamArg) >= s.Streams.size())) {
            error = "series " + name + " has no stream " + std::to_string(streamArg);
            return values;
        }
        const size_t stream = streams ? static_cast<size_t>(streamArg) : 0;
        if (kind == Kind::List) return ReserveLines(s, count, error);

        const uint32_t step = std::max<uint32_t>(s.Def.Step, 1);
        std::vector<uint32_t> taken;
        if (kind == Kind::Numbers) {
            const auto bounds = StreamBounds(s);
            if (stream >= bounds.size()) {
                error = "series " + name + " has no usable definition";
                return values;
            }
            // Each stream walks on from its own cursor, skipping every taken value.
            uint64_t from = s.Streams[stream].Cursor;
            while (taken.size() < count) {
                const auto next = FreeFrom(s, from, step, bounds[stream].Last);
                if (!next) break;
                taken.push_back(*next);
                from = uint64_t{*next} + step;
            }
        } else {
            // Called only for its side effect on OpenLease.
            NextFree(s, 0);  // passes over the leases used up
            for (size_t i = s.OpenLease; i < s.Leases.size(); ++i) {
                const Range& lease = s.Leases[i];
                uint64_t from = lease.First;
                while (taken.size() < count) {
                    const auto next = FreeFrom(s, from, step, lease.Last);
                    if (!next) break;
                    // Taken within this call: not yet in the runs.
                    if (std::find(taken.begin(), taken.end(), *next) == taken.end()) taken.push_back(*next);
                    from = uint64_t{*next} + step;
                }
            }
        }
        if (taken.empty()) {
            error = UsedUpText(s, stream);
            return values;
        }
        std::string ranges;
        // Values one step apart are merged into FIRST-LAST items. On step 1, 5,6,7,9 becomes
        // '5-7,9-9'.
        for (size_t i = 0; i < taken.size();) {
            size_t j = i;
            while (j + 1 < taken.size() && uint64_t{taken[j]} + step == taken[j + 1]) ++j;
            ranges += (ranges.empty() ? "" : ",") + journal::Hex(taken[i]) + "-" + journal::Hex(taken[j]);
            i = j + 1;
        }
        const std::string body = "R " + journal::Escape(name) + " " + std::to_string(stream) + " N " +
                                 journal::Hex(step) + " " + journal::Hex(s.Def.Address) + " " + ranges;
        // The R line is written before any value is handed out, so a failed write hands out
        // nothing. Its Apply adds the runs, moves the cursor and fills Unnoted.
        if (auto e = Write(body)) {
            error = *e;
            return values;
        }
        for (const uint32_t number : taken) {
            Value v;
            v.Series = name;
            v.Stream = static_cast<int>(stream);
            v.Number = number;
            v.Bytes = NumberBytes(number, s.Def.BigEndian);
            values.push_back(std::move(v));
            // Awaited by this object; Summary does not report these values as gaps.
            s.Pending.insert(number);
        }
        return values;
    }

    std::vector<Value> ReserveLines(Series& s, size_t count, std::string& error) {
        std::vector<Value> values;
        // The list is read again and every used line rechecked before a new line is chosen.
        if (auto e = LoadList(s, s.Def.ListFile)) {
            error = *e;
            return values;
        }
        std::vector<const ListValue*> chosen;
        const auto& all = s.Content->Values;
        auto it = std::lower_bound(all.begin(), all.end(), s.Streams[0].Cursor,
                                   [](const ListValue& v, uint64_t line) { return uint64_t(v.Line) < line; });
        for (; it != all.end() && chosen.size() < count; ++it)
            if (!s.Holds(static_cast<uint32_t>(it->Line))) chosen.push_back(&*it);
        if (chosen.empty()) {
            error = UsedUpText(s, 0);
            return values;
        }
        std::string lines, shas, texts;
        for (const ListValue* value : chosen) {
            Value v;
            v.Series = s.Name;
            v.ListLine = value->Line;
            v.Number = value->Number;
            v.Bytes = value->Bytes;
            v.Secret = s.Def.Secret;
            v.Sha256 = HexText(value->Sha);
            const std::string sep = lines.empty() ? "" : ",";
            lines += sep + std::to_string(value->Line);
            shas += sep + v.Sha256;
            // Digests are always journaled, but a value's text only for a series that is not
            // secret.
            if (!s.Def.Secret) {
                Value shown = v;
                texts += sep + shown.Text();
            }
            values.push_back(std::move(v));
        }
        // A list series has one stream, so its lines are always journaled under stream 0.
        std::string body = "R " + journal::Escape(s.Name) + " 0 L " + lines + " " + shas;
        if (!s.Def.Secret) body += " " + texts;
        if (auto e = Write(body)) {
            error = *e;
            values.clear();
            return values;
        }
        // Marked pending only once the line is written.
        for (const Value& v : values) s.Pending.insert(static_cast<uint32_t>(v.ListLine));
        return values;
    }

    std::optional<std::string> Note(const Value& value, const std::string& kindAndText) {
        JournalLock lock(file);
        if (lock.Error()) return Prefix() + *lock.Error();
        if (auto error = CatchUp(true)) return error;
        // A positive ListLine marks a list value; any other value needs a number.
        const bool list = value.ListLine > 0;
        if (!list && !value.Number) return std::string("a serial value with neither a number nor a line");
        const std::string key = list ? "L " + std::to_string(value.ListLine) : "N " + journal::Hex(*value.Number);
        const char kind = kindAndText[0];
        // kindAndText is the kind letter followed by the rest of the line. For example, "U - 1"
        // for value 2A of stream 0 becomes "U NAME 0 N 2a - 1". The stream is clamped into range.
        const std::string body = std::string(1, kind) + " " + journal::Escape(value.Series) + " " +
                                 std::to_string(std::clamp(value.Stream, 0, int(kStreams) - 1)) + " " + key +
                                 kindAndText.substr(1);
        return Write(body);
    }

    std::string TextOf(const Series& s, uint32_t key) const {
        Value v;
        if (s.SeriesKind() != Kind::List) {
            v.Number = key;
            return v.Text();
        }
        v.ListLine = static_cast<int>(key);
        v.Secret = s.Def.Secret;
        if (const auto sha = s.LineSha.find(key); sha != s.LineSha.end()) v.Sha256 = HexText(sha->second);
        // A list value's journaled text is shown when it is not secret, then 'line N'; a secret
        // one is left to Value::Text.
        if (!v.Secret)
            if (const auto text = s.LineText.find(key); text != s.LineText.end()) return text->second;
        if (!v.Secret) return "line " + std::to_string(key);
        return v.Text();
    }

    // Remaining is set for a numbers series only when it has a last. A list has ListCount minus
    // the values taken, and a plant series counts the free values left in its leases.
    SeriesSummary Summary(const Series& s) const {
        SeriesSummary d;
        d.Definition = s.Def;
        d.Definition.Series = s.Name;
        d.Ended = s.Ended;
        d.Taken = s.TakenCount();
        d.Good = s.Good.size() + s.GoodOther.size();
        const uint32_t step = std::max<uint32_t>(s.Def.Step, 1);
        const auto bounds = StreamBounds(s);
        uint64_t remaining = 0;
        const bool unread = s.SeriesKind() == Kind::List && !s.Content;
        for (size_t i = 0; i < s.Streams.size(); ++i) {
            auto next = s.Ended ? std::nullopt : NextFree(s, i);
            // A list this program has not read: where its cursor stands.
            if (unread && !s.Ended && s.ListCount > d.Taken) next = static_cast<uint32_t>(s.Streams[i].Cursor);
            d.StreamNext.push_back(next.value_or(0));
            d.StreamUsedUp.push_back(!next);
            // For example, next 0x10 and last 0x1F on step 1 add 16. Taken values after next are
            // counted as well.
            if (next && i < bounds.size()) remaining += (uint64_t{bounds[i].Last} - d.StreamNext.back()) / step + 1;
        }
        d.Next = d.StreamUsedUp.empty() || d.StreamUsedUp[0] ? std::nullopt : std::optional<uint32_t>(d.StreamNext[0]);
        switch (s.SeriesKind()) {
            case Kind::Numbers:
                if (s.Def.Last) d.Remaining = s.Ended ? 0 : remaining;
                break;
            case Kind::List: d.Remaining = s.Ended ? 0 : s.ListCount - std::min<uint64_t>(s.ListCount, d.Taken); break;
            case Kind::Plant: {
                uint64_t left = 0;
                NextFree(s, 0);
                for (size_t i = s.OpenLease; i < s.Leases.size(); ++i)
                    for (uint64_t v = s.Leases[i].First; v <= s.Leases[i].Last;) {
                        const Range* hit = TakenBy(s, v);
                        if (!hit) {
                            ++left;
                            v += step;
                        } else {
                            v = step % hit->Step == 0 ? v + ((uint64_t{hit->Last} - v) / step + 1) * step : v + step;
                        }
                    }
                d.Remaining = s.Ended ? 0 : left;
                break;
            }
        }
        // Taken and in no good chip: a fate noted, or none (a gap), less
        // what this object still awaits; in the values' order.
        std::vector<uint32_t> gaps;
        // Gaps are values reserved but awaited by no one here and given no fate. A good use has
        // removed its value from Unnoted.
        for (const uint32_t key : s.Unnoted)
            if (!s.Pending.count(key) && !s.Fates.count(key)) gaps.push_back(key);
        std::sort(gaps.begin(), gaps.end());
        auto gap = gaps.begin();
        // Fates and gaps are both sorted by key, so one merge lists them in the values' order.
        for (const auto& [key, reason] : s.Fates) {
            for (; gap != gaps.end() && *gap < key; ++gap)
                d.BurnedValues.push_back({TextOf(s, *gap), "reserved, not used"});
            d.BurnedValues.push_back({TextOf(s, key), reason});
        }
        for (; gap != gaps.end(); ++gap) d.BurnedValues.push_back({TextOf(s, *gap), "reserved, not used"});
        return d;
    }
};

Ledger::Ledger() : impl_(std::make_unique<Impl>()) {}
Ledger::~Ledger() = default;

std::optional<std::string> Ledger::Open(const std::string& folder) {
    // A fresh Impl for every open; on failure it is replaced again, so Path is left empty.
    impl_ = std::make_unique<Impl>();
    impl_->path = kit::WithTrailingSeparator(folder) + kLedgerFileName;
    if (auto error = impl_->file.Open(impl_->path)) {
        const std::string message = impl_->Prefix() + *error;
        impl_ = std::make_unique<Impl>();
        return message;
    }
    std::optional<std::string> error;
    {
        JournalLock lock(impl_->file);
        error = lock.Error() ? impl_->Prefix() + *lock.Error() : impl_->CatchUp(true);
        // An empty journal, or one whose torn header CatchUp has just cut, gets its header now,
        // under the lock.
        if (!error && impl_->offset == 0) {
            const std::string header = Impl::HeaderLine();
            if (auto e = impl_->file.Append(header)) {
                error = impl_->Prefix() + *e;
            } else {
                impl_->offset = header.size();
                impl_->lines = 1;
            }
        }
    }
    // Not kept half-open: no later call may append to a journal it could
    // not read.
    if (error) impl_->file.Close();
    return error;
}

bool Ledger::IsOpen() const { return impl_->file.IsOpen(); }
const std::string& Ledger::Path() const { return impl_->path; }

std::vector<std::string> Ledger::TakeNotes() {
    std::vector<std::string> notes;
    notes.swap(impl_->notes);
    return notes;
}

Admission Ledger::Admit(const Scheme& scheme, bool force) {
    // With serials off, the scheme passes without touching the journal.
    if (!scheme.On) return {true, false, ""};
    if (!IsOpen()) return {false, false, "the serial ledger is not open"};
    return impl_->Admit(scheme, force);
}

std::vector<Value> Ledger::Reserve(const std::string& series, int stream, size_t count, std::string& error) {
    error.clear();
    if (!IsOpen()) {
        error = "the serial ledger is not open";
        return {};
    }
    return impl_->Reserve(series, stream, count, error);
}

std::optional<std::string> Ledger::AddLease(const std::string& series, uint32_t first, uint32_t last) {
    if (!IsOpen()) return std::string("the serial ledger is not open");
    // A lease must hold at least one number; first equal to last holds one.
    if (first > last) return "a lease from " + Hex8(first) + " to " + Hex8(last) + " holds no number";
    JournalLock lock(impl_->file);
    if (lock.Error()) return impl_->Prefix() + *lock.Error();
    if (auto error = impl_->CatchUp(true)) return error;
    const auto found = impl_->series.find(series);
    if (found == impl_->series.end() || !found->second.Defined || !found->second.Def.Plant)
        return "no plant series " + series;
    return impl_->Write("L " + journal::Escape(series) + " " + journal::Hex(first) + " " + journal::Hex(last));
}

std::optional<std::string> Ledger::NoteUsed(const Value& value, const std::string& recordUuid, bool good) {
    if (!IsOpen()) return std::string("the serial ledger is not open");
    // An empty record UUID is written as '-', which Apply keeps in GoodOther.
    return impl_->Note(value, "U " + journal::Escape(recordUuid.empty() ? "-" : recordUuid) + (good ? " 1" : " 0"));
}

std::optional<std::string> Ledger::NoteBurned(const Value& value, const std::string& reason) {
    if (!IsOpen()) return std::string("the serial ledger is not open");
    // An empty reason is written as 'burned'.
    return impl_->Note(value, "B " + journal::Escape(reason.empty() ? "burned" : reason));
}

std::optional<std::string> Ledger::GoodHolder(const std::string& series, uint32_t number) const {
    if (!IsOpen()) return std::nullopt;
    JournalLock lock(impl_->file);
    // When the lock cannot be had, the answer comes from the state already read.
    if (!lock.Error()) impl_->CatchUp(false);
    const auto found = impl_->series.find(series);
    if (found == impl_->series.end()) return std::nullopt;
    const Series& s = found->second;
    uint32_t key = number;
    if (s.SeriesKind() == Kind::List) {
        if (!s.Content) return std::nullopt;
        const auto& values = s.Content->Values;
        // In a list, the key is the line of the first value with this number, and only while the
        // list is loaded.
        const auto it =
            std::find_if(values.begin(), values.end(), [&](const ListValue& v) { return v.Number == number; });
        if (it == values.end()) return std::nullopt;
        key = static_cast<uint32_t>(it->Line);
    }
    if (const auto good = s.Good.find(key); good != s.Good.end()) return UuidText(good->second);
    if (const auto good = s.GoodOther.find(key); good != s.GoodOther.end()) return good->second;
    return std::nullopt;
}

std::vector<SeriesSummary> Ledger::List() const {
    std::vector<SeriesSummary> all;
    if (!IsOpen()) return all;
    JournalLock lock(impl_->file);
    // Series known only from damaged lines, without a definition, are left out.
    if (!lock.Error()) impl_->CatchUp(false);
    for (const auto& [name, s] : impl_->series)
        if (s.Defined) all.push_back(impl_->Summary(s));
    return all;
}

std::optional<SeriesSummary> Ledger::Find(const std::string& series) const {
    if (!IsOpen()) return std::nullopt;
    JournalLock lock(impl_->file);
    if (!lock.Error()) impl_->CatchUp(false);
    const auto found = impl_->series.find(series);
    if (found == impl_->series.end() || !found->second.Defined) return std::nullopt;
    return impl_->Summary(found->second);
}

std::optional<std::string> Ledger::End(const std::string& series) {
    if (!IsOpen()) return std::string("the serial ledger is not open");
    JournalLock lock(impl_->file);
    if (lock.Error()) return impl_->Prefix() + *lock.Error();
    if (auto error = impl_->CatchUp(true)) return error;
    const auto found = impl_->series.find(series);
    if (found == impl_->series.end() || !found->second.Defined) return "no serial series " + series;
    // Ending an ended series again succeeds without writing a second E line.
    if (found->second.Ended) return std::nullopt;
    return impl_->Write("E " + journal::Escape(series));
}

}  // namespace ledger
