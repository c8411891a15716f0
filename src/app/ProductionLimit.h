#pragma once
// The production limit ("限制烧写总数", "最大烧写数量") counted from the
// records, so that it survives a restart: the count is the number of good
// production chips of the job since the limit was set for that job or
// last reset, read from the records' folder (the database and the day
// files) on the records thread and then kept up with each record queued.
//
// When the limit counts from is kept per job in Log/limit.ini (a mark:
// the job, the limit and the ISO time), written whole on the records
// thread. The limit turned on for a job whose mark has the same number
// goes on counting from that mark (a restart, the job loaded again, the
// box ticked again); a new number, a job without a mark or the operator's
// reset marks the job afresh, counting from now, and the log says so.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ChipRecorder.h"
#include "kit/Clock.h"
#include "kit/Ini.h"
#include "kit/Signal.h"

namespace app {

class ProductionLimit {
public:
    // Where a job's count starts.
    struct Mark {
        std::string Job;
        uint32_t Limit = 0;
        std::string From;  // ISO 8601 local time with its offset, as records hold it
        bool operator==(const Mark&) const = default;
    };
    // What the window asks for now: the job loaded, the limit while its box
    // is ticked (and the number is above 0), and how many jobs were loaded
    // (a load is taken at once, a number being typed once it has settled).
    struct Wanted {
        std::string Job;
        std::optional<uint32_t> Limit;
        uint64_t JobLoads = 0;
        bool operator==(const Wanted&) const = default;
    };

    // The marks' file, in the records' folder.
    static constexpr const char* kFileName = "limit.ini";
    // The most jobs whose marks are kept (the oldest go first).
    static constexpr size_t kMaxMarks = 100;
    // A new number typed into the limit counts once it has stood this long
    // (typing 500 is not three limits); Settle() takes it at once.
    static constexpr int64_t kSettleMs = 1500;

    ProductionLimit(ChipRecorder& records, const kit::Clock& clock);
    ~ProductionLimit();
    ProductionLimit(const ProductionLimit&) = delete;
    ProductionLimit& operator=(const ProductionLimit&) = delete;

    // Reads the marks (on the records thread); until they are there the
    // limit counts nothing and Follow waits.
    void Open();
    bool Opened() const { return opened_; }

    // The window's timer: follows what the window asks for. A job load or
    // the box is taken at once, a changed number once it has settled.
    void Follow(const Wanted& wanted);
    // Takes what the window asks for now, settled or not (before a start).
    void Settle(const Wanted& wanted);
    // The operator's reset: the job's count starts afresh from now. False
    // (and a log line) while the limit is off.
    bool Reset(const Wanted& wanted);

    // The limit in force (the job's mark), nothing while it is off.
    std::optional<Mark> Current() const;
    // The good chips counted against it; nothing while the records are
    // still being counted.
    std::optional<uint32_t> Count() const;
    // The good chips counted so far (those queued since, while the records
    // are still being counted).
    uint32_t SoFar() const { return base_.value_or(0) + since_; }
    // The limit is on and its count has reached it (the chips counted so
    // far while the records are still being read).
    bool Reached() const;
    // The marks as read and set (for tests and `limit` commands).
    const std::vector<Mark>& Marks() const { return marks_; }

    // Log lines, on the UI thread.
    std::function<void(const std::string& line)> Logged;
    // The count or the limit in force has changed.
    kit::Signal<> Changed;

    // The marks file's text, and the marks it holds (a broken entry is
    // skipped; problems are added to errors).
    static std::string MarksText(const std::vector<Mark>& marks);
    static std::vector<Mark> ParseMarks(const std::string& text, std::vector<std::string>& errors);
    static std::vector<Mark> MarksOf(const kit::IniDocument& document, std::vector<std::string>& errors);
    // The good production chips of the mark's job since its time, in the
    // records' folder (with its trailing separator), today being the date
    // of the ISO time given; an error text when the records cannot be read.
    static std::optional<uint32_t> CountGood(const std::string& folder, const Mark& mark, const std::string& today,
                                             std::string& error);

private:
    void Apply(const Wanted& wanted);
    void SetMark(const Wanted& wanted, const char* verb);
    void StoreMarks();
    void Recount();
    void Tally(const ChipRecord& record);
    void Log(const std::string& line) const;

    ChipRecorder& records_;
    const kit::Clock& clock_;
    bool opened_ = false;
    std::vector<Mark> marks_;
    Wanted seen_;                    // what was last taken
    std::optional<Wanted> waiting_;  // asked for and not yet taken
    int64_t waitingSinceMs_ = 0;     // when the number last changed
    std::optional<Mark> current_;    // the mark in force
    bool first_ = true;              // nothing taken yet: the first is a job's load
    std::optional<uint32_t> base_;   // good chips in the records when counted
    uint32_t since_ = 0;             // good chips queued since the count was asked for
    uint64_t recount_ = 0;           // the count asked for last; older answers are dropped
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    kit::Connection recorded_;
};

}  // namespace app
