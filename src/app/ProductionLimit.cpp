/*
 * Keeps a per-job production limit whose count survives a restart. Marks (job, limit, start time)
 * are read from and written to an INI file in the records' folder. The count is the good
 * production records found since the mark's time plus those recorded afterwards. Reading, writing
 * and counting run through OnRecordsThread, and each returns a closure that applies the result
 * only while the shared alive_ flag is still true. Open must finish before Follow, Settle or Reset
 * take anything, and Apply then either continues a job's existing mark (Recount) or starts a new
 * one (SetMark).
 */
#include "app/ProductionLimit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "app/ProductionStats.h"
#include "app/RecordsSearch.h"
#include "kit/AtomicFile.h"
#include "kit/Ini.h"

namespace app {

namespace {

// Upper bound for a mark's limit when parsing; a larger number in the file is reported and that
// mark is skipped.
constexpr int64_t kMaxLimit = 999999999;  // the limit's spin edit's bound
// A mark's From must be at least this long with 'T' at index 10; CountGood cuts From to these
// characters, so the first span's bound drops any fraction or offset.
constexpr size_t kTimeBound = 19;         // "YYYY-MM-DDTHH:MM:SS": the records' filter bound

// Each records filter covers at most this many days.
constexpr std::chrono::days kSpanDays{7};  // the records counted at a time

std::string Quoted(const std::string& job) { return "\"" + job + "\""; }

// The day of a "YYYY-MM-DD..." text; nothing for another text.
std::optional<std::chrono::sys_days> DayOf(const std::string& text) {
    int y = 0;
    unsigned m = 0, d = 0;
    // The size check keeps sscanf from matching a text too short to hold a full date; all three
    // fields must be read.
    if (text.size() < 10 || std::sscanf(text.c_str(), "%4d-%2u-%2u", &y, &m, &d) != 3) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    // ok() rejects fields that make no calendar date, such as month 13 or day 31 of a 30-day
    // month.
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days{date};
}

// Formats a day as YYYY-MM-DD with no time, used as a filter bound that covers the whole day.
std::string DateText(std::chrono::sys_days day) {
    const std::chrono::year_month_day date{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

}  // namespace

ProductionLimit::ProductionLimit(ChipRecorder& records, const kit::Clock& clock) : records_(records), clock_(clock) {
    // Every record the recorder raises goes to Tally, which keeps the count going between
    // recounts.
    recorded_ = records_.Recorded.connect([this](const ChipRecord& record) { Tally(record); });
}

// Closures still queued on the records thread hold their own copy of alive_ and check it before
// touching this object.
ProductionLimit::~ProductionLimit() { *alive_ = false; }

void ProductionLimit::Log(const std::string& line) const {
    // Log lines are dropped when no handler is set.
    if (Logged) Logged(line);
}

// Sections are numbered mark1, mark2, … in the vector's order, and MarksOf keeps first-appearance
// order, so the order of marks survives a reload.
std::string ProductionLimit::MarksText(const std::vector<Mark>& marks) {
    std::string text = "; When the production limit of each job counts from: written by the program.\n";
    for (size_t i = 0; i < marks.size(); ++i) {
        std::vector<kit::IniEntry> entries;
        const std::string section = "mark" + std::to_string(i + 1) + "/";
        entries.push_back({section + "job", marks[i].Job, 0});
        entries.push_back({section + "limit", std::to_string(marks[i].Limit), 0});
        entries.push_back({section + "from", marks[i].From, 0});
        std::string error;
        // A job's name that no INI line holds as it stands is not kept.
        if (const std::optional<std::string> lines = kit::FormatIni(entries, error)) text += "\n" + *lines;
    }
    return text;
}

std::vector<ProductionLimit::Mark> ProductionLimit::ParseMarks(const std::string& text,
                                                               std::vector<std::string>& errors) {
    return MarksOf(kit::ParseIni(text, kFileName), errors);
}

std::vector<ProductionLimit::Mark> ProductionLimit::MarksOf(const kit::IniDocument& document,
                                                            std::vector<std::string>& errors) {
    // Parse errors are passed on first; entries that did parse are still used.
    for (const kit::IniError& error : document.errors) errors.push_back(error.text);
    // The sections in the order they first appear.
    std::vector<std::string> order;
    std::map<std::string, std::map<std::string, const kit::IniEntry*>> sections;
    for (const kit::IniEntry& entry : document.entries) {
        const size_t slash = entry.key.find('/');
        // Keys without a '/' belong to no section and are ignored.
        if (slash == std::string::npos) continue;
        const std::string section = entry.key.substr(0, slash);
        if (!sections.count(section)) order.push_back(section);
        // A key repeated within one section keeps its later value; the pointers stay valid because
        // the document is not changed here.
        sections[section][entry.key.substr(slash + 1)] = &entry;
    }
    std::vector<Mark> marks;
    for (const std::string& name : order) {
        auto& fields = sections[name];
        if (!fields.count("job") || !fields.count("limit") || !fields.count("from")) {
            errors.push_back(document.file + ": [" + name + "] lacks its job, limit or from");
            continue;
        }
        // The limit must be an integer from 1 to kMaxLimit, so 0 is refused, matching a Wanted
        // that holds a limit only above 0.
        const kit::IniValue<int64_t> limit = kit::IniInteger(document, *fields["limit"], 1, kMaxLimit);
        if (!limit.value) {
            errors.push_back(limit.error);
            continue;
        }
        const std::string& from = fields["from"]->value;
        // Only the length and the 'T' are checked; From is kept as written.
        if (from.size() < kTimeBound || from[10] != 'T') {
            errors.push_back(document.Fault(*fields["from"], "not a time"));
            continue;
        }
        Mark mark{fields["job"]->value, static_cast<uint32_t>(*limit.value), from};
        // A job named twice: its later mark holds.
        std::erase_if(marks, [&](const Mark& m) { return m.Job == mark.Job; });
        marks.push_back(std::move(mark));
    }
    return marks;
}

// Example: with From on day D and today D+10, the spans are From..D+6 and D+7..D+9, then an open
// span from D+10. If From is not before today, or either day cannot be read, one open span starts
// at From.
std::optional<uint32_t> ProductionLimit::CountGood(const std::string& folder, const Mark& mark,
                                                   const std::string& today, std::string& error) {
    // A week of records at a time: a limit that has counted for months
    // never holds more than that in memory.
    std::vector<RecordsFilter> spans;
    const auto span = [&](std::string from, std::optional<std::string> to) {
        RecordsFilter filter;
        filter.From = std::move(from);
        filter.To = std::move(to);
        filter.Job = mark.Job;
        spans.push_back(std::move(filter));
    };
    const std::string start = mark.From.substr(0, kTimeBound);
    const std::optional<std::chrono::sys_days> first = DayOf(mark.From), last = DayOf(today);
    // spread is true only when both days parse and the mark's day is before today.
    const bool spread = first && last && *first < *last;
    if (spread) {
        for (std::chrono::sys_days day = *first; day < *last;) {
            const std::chrono::sys_days end =
                std::min(day + kSpanDays - std::chrono::days{1}, *last - std::chrono::days{1});
            // The first span starts at the mark's exact time; each later span starts at the
            // beginning of its day.
            span(day == *first ? start : DateText(day), DateText(end));
            day = end + std::chrono::days{1};
        }
    }
    // Today, and whatever a clock set wrong has dated later.
    span(spread ? DateText(*last) : start, std::nullopt);

    uint32_t good = 0;
    for (const RecordsFilter& filter : spans) {
        FoundRecords found;
        // found is rebuilt for each span, so at most one span's records are held at once. Any span
        // that fails makes the whole count fail, and no partial sum is returned.
        if (std::optional<std::string> failed = FindRecords(folder, filter, found)) {
            error = *failed;
            return std::nullopt;
        }
        for (const ChipRecord& r : found.Records)
            if (r.Good && IsProductionOperation(r.Operation)) ++good;
    }
    return good;
}

void ProductionLimit::Open() {
    // The path is taken when Open is called.
    records_.OnRecordsThread([this, alive = alive_, path = records_.Folder() + kFileName]() -> std::function<void()> {
        const kit::IniFileRead read = kit::ReadIniFile(path);
        std::vector<std::string> errors;
        std::vector<Mark> marks;
        // A readable file is parsed. An unreadable one only yields its errors. Any other state
        // leaves no marks and no errors.
        if (read.state == kit::IniFileState::Read) marks = MarksOf(read.document, errors);
        if (read.state == kit::IniFileState::Unreadable)
            for (const kit::IniError& error : read.document.errors) errors.push_back(error.text);
        return [this, alive, marks = std::move(marks), errors = std::move(errors)] {
            if (!*alive) return;
            marks_ = marks;
            // opened_ is set even when nothing could be read, so Follow proceeds with no marks.
            opened_ = true;
            for (const std::string& error : errors) Log("Production limit: " + error);
            Changed();
        };
    });
}

void ProductionLimit::Follow(const Wanted& wanted) {
    if (!opened_) return;
    // A wanted equal to the last one taken cancels a pending number, for example a number typed
    // and then changed back to its old value.
    if (wanted == seen_ && !first_) {
        waiting_.reset();
        return;
    }
    // The wait applies only when the job and its load count are unchanged and the limit is on both
    // times, so only the number changed. The first call, a new load or a ticked or unticked box is
    // applied at once.
    const bool onlyNumber = !first_ && wanted.JobLoads == seen_.JobLoads && wanted.Job == seen_.Job &&
                            wanted.Limit.has_value() && seen_.Limit.has_value();
    if (!onlyNumber) return Apply(wanted);
    // Each new number restarts the wait: typing 5, 50 and then 500 applies only 500, once it has
    // stood for kSettleMs.
    if (!waiting_ || *waiting_ != wanted) {
        waiting_ = wanted;
        waitingSinceMs_ = clock_.ElapsedMs();
        return;
    }
    if (clock_.ElapsedMs() - waitingSinceMs_ >= kSettleMs) Apply(wanted);
}

void ProductionLimit::Settle(const Wanted& wanted) {
    // Applies at once without waiting, but only when something differs or nothing has been taken
    // yet.
    if (opened_ && (first_ || wanted != seen_)) Apply(wanted);
}

void ProductionLimit::Apply(const Wanted& wanted) {
    first_ = false;
    seen_ = wanted;
    waiting_.reset();
    if (!wanted.Limit) {
        // "off" is logged only if a limit was in force. The job's mark stays in marks_, so ticking
        // the box again with the same number continues that mark.
        if (current_) Log("Production limit off");
        current_.reset();
        base_.reset();
        since_ = 0;
        // Increasing recount_ drops any count answer still on its way.
        ++recount_;
        Changed();
        return;
    }
    // The job's mark with the same limit goes on counting (a restart, the
    // job loaded again, the box ticked again); anything else counts afresh.
    const auto mark = std::find_if(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.Job == wanted.Job; });
    if (mark != marks_.end() && mark->Limit == *wanted.Limit) {
        // The same mark already in force needs no recount.
        if (current_ == *mark) return;
        current_ = *mark;
        Recount();
        return;
    }
    // A new number, or a job with no mark, starts counting from now.
    SetMark(wanted, "set");
}

void ProductionLimit::SetMark(const Wanted& wanted, const char* verb) {
    Mark mark{wanted.Job, *wanted.Limit, clock_.IsoLocalTimeText()};
    std::erase_if(marks_, [&](const Mark& m) { return m.Job == mark.Job; });
    marks_.push_back(mark);
    // New marks go to the back, so trimming from the front drops the marks set longest ago.
    if (marks_.size() > kMaxMarks) marks_.erase(marks_.begin(), marks_.end() - kMaxMarks);
    current_ = mark;
    // base_ is 0 rather than empty because nothing can have been recorded after now, so Count has
    // a value at once.
    base_ = 0;
    since_ = 0;
    ++recount_;  // an answer still on its way counted for an older mark
    StoreMarks();
    Log("Production limit " + std::to_string(mark.Limit) + " " + verb + ": counting good chips of " + Quoted(mark.Job) +
        " from " + mark.From);
    Changed();
}

bool ProductionLimit::Reset(const Wanted& wanted) {
    // Settling first means a number typed but not yet settled is the one that gets reset; if
    // Settle took a new number, the job is marked once by Settle and again here.
    Settle(wanted);
    if (!opened_ || !wanted.Limit) {
        Log(opened_ ? "Production limit is off: there is no count to reset"
                    : "Production limit: the marks are still being read");
        return false;
    }
    SetMark(wanted, "reset");
    return true;
}

void ProductionLimit::StoreMarks() {
    records_.OnRecordsThread([this, alive = alive_, path = records_.Folder() + kFileName,
                              text = MarksText(marks_)]() -> std::function<void()> {
        const std::optional<std::string> error = kit::WriteFileAtomically(path, text);
        // On success nothing is run afterwards; on failure a log line is run only if the object
        // still exists.
        if (!error) return nullptr;
        return [this, alive, path, error = *error] {
            if (*alive)
                Log("Production limit: " + path + " could not be written (" + error +
                    "): the count starts afresh after a restart");
        };
    });
}

void ProductionLimit::Recount() {
    // base_ is emptied so Count reports nothing until the answer arrives. since_ restarts so Tally
    // counts only records queued after the request.
    base_.reset();
    since_ = 0;
    const uint64_t asked = ++recount_;
    const Mark mark = *current_;
    records_.OnRecordsThread([this, alive = alive_, folder = records_.Folder(), mark, asked,
                              today = clock_.IsoLocalTimeText()]() -> std::function<void()> {
        std::string error;
        const std::optional<uint32_t> good = CountGood(folder, mark, today, error);
        return [this, alive, mark, asked, good, error] {
            // A newer request, SetMark or the limit being turned off has moved recount_ on, so
            // this answer counts for an older mark.
            if (!*alive || asked != recount_) return;
            // A failed count sets base_ to 0, so the count continues from the chips tallied since
            // the request.
            base_ = good.value_or(0);
            if (good)
                Log("Production limit " + std::to_string(mark.Limit) + ": " + std::to_string(*good) +
                    " good chips of " + Quoted(mark.Job) + " since " + mark.From);
            else
                Log("Production limit " + std::to_string(mark.Limit) + ": the records could not be counted (" + error +
                    "): counting from 0");
            Changed();
        };
    });
}

void ProductionLimit::Tally(const ChipRecord& record) {
    // Tally also counts while base_ is empty, so SoFar includes records queued during a recount.
    if (!current_ || !record.Good || record.Job != current_->Job || !IsProductionOperation(record.Operation)) return;
    ++since_;
    Changed();
}

std::optional<ProductionLimit::Mark> ProductionLimit::Current() const { return current_; }

std::optional<uint32_t> ProductionLimit::Count() const {
    // Returns nothing with no mark in force and while the records are still being counted.
    if (!current_ || !base_) return std::nullopt;
    return *base_ + since_;
}

// Uses SoFar, so with limit 500 and 500 chips tallied during a recount, the limit is already
// reached.
bool ProductionLimit::Reached() const { return current_ && SoFar() >= current_->Limit; }

}  // namespace app
