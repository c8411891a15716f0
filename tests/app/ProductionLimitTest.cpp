// The production limit counted from the records: a restart (a new form on
// the same program folder) goes on counting the job's good chips from its
// mark, a reset starts from 0, a number being typed is one new limit once
// it settles, and the marks file keeps each job's mark.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/MainForm.h"
#include "app/ProductionLimit.h"
#include "chips/Catalogue.h"
#include "image/IntelHex.h"
#include "image/ProjectFile.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

using testing_support::FixedClock;
using testing_support::MemoryPort;
using testing_support::ScriptedUi;

// The chip name typed into the chip selection dialog whenever a job is loaded.
constexpr const char* kChip = "HC32F190FCUA";

// One run of the program on a program folder that outlives it.
struct ProgramRun {
    ScriptedUi ui;
    kit::EventQueue events;
    FixedClock clock;
    // Filled by MemoryPorts with the in-memory ports the form makes, one slot per channel.
    std::array<MemoryPort*, 4> ports{};
    std::unique_ptr<app::MainForm> form;

    // The clock's ISO time is what records and limit marks are stamped with, so each run sets its
    // own start time before the form is built.
    ProgramRun(const std::string& folder, const std::string& iso) {
        clock.iso = iso;
        clock.realSleep = false;
        form = std::make_unique<app::MainForm>(
            app::MainFormEnv{ui, events, clock, folder, testing_support::MemoryPorts(ports)});
        form->FormShow();
        Settle();
    }
    // FormClose runs before the form is destroyed, so its close handling runs while the form is
    // still whole; a later run on the same folder reads what this run left behind.
    ~ProgramRun() {
        form->FormClose();
        form.reset();
    }
    // The records thread's work done and its answers taken, then a tick.
    void Settle() {
        form->ChipRecords.Flush();
        form->ProcessEvents();
        form->Timer1Timer();
        form->ChipRecords.Flush();
        form->ProcessEvents();
    }
    // Loads the job (an object file: the job is its name) with the limit on.
    void LoadJob(const std::string& path, int64_t limit) {
        // The dialog answer must be queued before the click that opens the dialog; it commits the
        // typed chip name with the chip's default series and returns the dialog's own result.
        ui.modalScript.push_back([](kit::DialogModel& dialog) {
            auto& selection = dynamic_cast<app::THC32xChipSelFm&>(dialog);
            EXPECT_TRUE(app::CommitTypedName(selection, kChip, chips::DefaultSeriesIndex(kChip)));
            return selection.ModalResult;
        });
        form->Controls.Chip.DevButton.click();
        ASSERT_TRUE(form->LoadObjectFile(path, app::ObjectLoad::Fresh));
        form->Controls.Limits.CheckBoxCtrl.setChecked(true);
        form->Controls.Limits.SpinEditNum.setValue(limit);
        Settle();
    }
    void Chip(bool good, const std::string& operation = "auto", std::string job = {}) {
        app::ChipRecord r;
        r.Time = clock.iso;
        r.Channel = 1;
        r.Operation = operation;
        r.Good = good;
        // An empty job means the form's current job name, so most chips count toward the loaded
        // job.
        r.Job = job.empty() ? form->JobName() : job;
        // A failed write becomes a test failure rather than a silent miss.
        form->ChipRecords.Write(r, [](const std::string& failure) { ADD_FAILURE() << failure; });
    }
    // Keeps only the log lines about the production limit, so assertions ignore other log traffic.
    std::vector<std::string> LimitLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : form->Controls.Log.InfoMemo.lines())
            if (line.find("Production limit") != std::string::npos) lines.push_back(line);
        return lines;
    }
};

std::string WriteJobFile(const testing_support::TempDir& dir) {
    const std::string path = (dir.path() / "job.hex").string();
    // Writes 0x40 bytes of 0x5A as Intel HEX; the job name then becomes the file name "job.hex".
    std::ofstream(path, std::ios::binary) << image::WriteIntelHex(std::vector<uint8_t>(0x40, 0x5A), 0, 0, 0x3F);
    return path;
}

bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(ProductionLimit, CountContinuesAcrossARestartAndAResetStartsFromZero) {
    testing_support::TempDir dir;
    const std::string job = WriteJobFile(dir);
    {
        ProgramRun run(dir.folder(), "2024-05-17T10:00:00+08:00");
        run.LoadJob(job, 5);
        // Enabling the check box and setting the number creates a current mark stamped with this
        // run's clock time.
        ASSERT_TRUE(run.form->Limit.Current());
        EXPECT_TRUE(Has(run.LimitLines(),
                        "Production limit 5 set: counting good chips of \"job.hex\" from 2024-05-17T10:00:00+08:00"))
            << testing::PrintToString(run.LimitLines());
        run.Chip(true);
        run.Chip(true);
        run.Chip(false);                      // a failed chip
        run.Chip(true, "verify");             // no production
        run.Chip(true, "auto", "other.hex");  // another job
        // Of the six chips only three count: the two good "auto" chips and the good "unit" chip of
        // this job.
        run.Chip(true, "unit");               // the unit's own chip of this job
        run.Settle();
        EXPECT_EQ(run.form->Limit.Count(), 3u);
        EXPECT_FALSE(run.form->Limit.Reached());
    }
    {
        // The next start: the job loaded again with its limit counts on.
        ProgramRun run(dir.folder(), "2024-05-17T11:00:00+08:00");
        // The new run finds the mark left by the first run and recounts from the records since its
        // time, giving 3 again.
        run.LoadJob(job, 5);
        EXPECT_EQ(run.form->Limit.Count(), 3u);
        EXPECT_TRUE(Has(run.LimitLines(), "Production limit 5: 3 good chips of \"job.hex\" since 2024-05-17T10:00:00"))
            << testing::PrintToString(run.LimitLines());
        run.Chip(true);
        run.Chip(true);
        run.Settle();
        EXPECT_EQ(run.form->Limit.Count(), 5u);
        // Two more good chips make 5, equal to the limit, and equal already counts as reached.
        EXPECT_TRUE(run.form->Limit.Reached());

        // The reset: counting from now, from 0.
        run.clock.iso = "2024-05-17T12:00:00+08:00";
        // A reset moves the mark to the clock's current time, so the count drops to 0.
        run.form->Controls.Menus.ResetLimitCount1.click();
        EXPECT_EQ(run.form->Limit.Count(), 0u);
        EXPECT_FALSE(run.form->Limit.Reached());
        EXPECT_TRUE(Has(run.LimitLines(),
                        "Production limit 5 reset: counting good chips of \"job.hex\" from 2024-05-17T12:00:00+08:00"));
        run.clock.iso = "2024-05-17T12:30:00+08:00";
        run.Chip(true);
        run.Settle();
        EXPECT_EQ(run.form->Limit.Count(), 1u);
    }
    {
        // The reset holds across the next start too; a new number starts afresh.
        ProgramRun run(dir.folder(), "2024-05-17T13:00:00+08:00");
        run.LoadJob(job, 5);
        // The reset mark was saved, so only the one chip written after it counts.
        EXPECT_EQ(run.form->Limit.Count(), 1u);
        run.form->Controls.Limits.SpinEditNum.setValue(8);
        run.Settle();
        // A new number takes effect only after the settle delay has passed and the form has been
        // settled again; then it gets a fresh mark at the current time.
        run.clock.elapsedMs += app::ProductionLimit::kSettleMs;
        run.Settle();
        EXPECT_EQ(run.form->Limit.Count(), 0u);
        ASSERT_TRUE(run.form->Limit.Current());
        EXPECT_EQ(run.form->Limit.Current()->Limit, 8u);
        EXPECT_EQ(run.form->Limit.Current()->From, "2024-05-17T13:00:00+08:00");
    }
}

TEST(ProductionLimit, AProjectLoadedAgainAfterARestartCountsOn) {
    testing_support::TempDir dir;
    const std::string project = (dir.path() / "LINE-A.PBK").string();
    {
        ProgramRun run(dir.folder(), "2024-05-17T10:00:00+08:00");
        run.LoadJob(WriteJobFile(dir), 3);
        // Saving and then loading the project switches the job name to the project file's base
        // name, so chips from here on count for "LINE-A".
        ASSERT_TRUE(run.form->SaveProjectFile(project));
        ASSERT_EQ(run.form->LoadProjectFile(project), image::kProjectOk);
        run.Settle();
        ASSERT_EQ(run.form->JobName(), "LINE-A");
        run.Chip(true);
        run.Chip(true);
        run.Settle();
        EXPECT_EQ(run.form->Limit.Count(), 2u);
    }
    // This run never touches the check box; loading the project alone restores the limit and its
    // original mark time.
    ProgramRun run(dir.folder(), "2024-05-17T11:00:00+08:00");
    ASSERT_EQ(run.form->LoadProjectFile(project), image::kProjectOk);
    run.Settle();
    EXPECT_EQ(run.form->Limit.Count(), 2u);
    ASSERT_TRUE(run.form->Limit.Current());
    EXPECT_EQ(run.form->Limit.Current()->From, "2024-05-17T10:00:00+08:00");
    // A third good chip meets the limit of 3.
    run.Chip(true);
    run.Settle();
    EXPECT_TRUE(run.form->Limit.Reached());
}

TEST(ProductionLimit, ANumberBeingTypedIsOneNewLimitOnceItSettles) {
    testing_support::TempDir dir;
    const std::string job = WriteJobFile(dir);
    ProgramRun run(dir.folder(), "2024-05-17T10:00:00+08:00");
    run.LoadJob(job, 4);
    const size_t before = run.LimitLines().size();
    // Each new value comes 200 ms after the last, less than the settle delay, so none of them
    // takes effect yet.
    for (int64_t typed : {5, 50, 500}) {
        run.form->Controls.Limits.SpinEditNum.setValue(typed);
        run.clock.elapsedMs += 200;
        run.Settle();
    }
    EXPECT_EQ(run.form->Limit.Current()->Limit, 4u) << "not settled yet";
    run.clock.elapsedMs += app::ProductionLimit::kSettleMs;
    run.Settle();
    EXPECT_EQ(run.form->Limit.Current()->Limit, 500u);
    const std::vector<std::string> lines = run.LimitLines();
    // Three typed values produce only one new limit line.
    ASSERT_EQ(lines.size(), before + 1) << testing::PrintToString(lines);
    EXPECT_NE(lines.back().find("Production limit 500 set"), std::string::npos);

    // Off: nothing counts; on again with the same number: the count goes on.
    run.Chip(true);
    run.form->Controls.Limits.CheckBoxCtrl.setChecked(false);
    run.Settle();
    EXPECT_FALSE(run.form->Limit.Current());
    run.form->Controls.Limits.CheckBoxCtrl.setChecked(true);
    run.Settle();
    EXPECT_EQ(run.form->Limit.Count(), 1u);
}

TEST(ProductionLimit, CountsTheJobsGoodChipsSinceItsMarkOverWeeksOfDayFiles) {
    testing_support::TempDir dir;
    const std::string folder = dir.folder();
    struct Chip {
        const char* time;
        const char* job;
        const char* operation;
        bool good;
    };
    const Chip chips[] = {
        {"2026-11-02T09:59:59+01:00", "A", "auto", true},     // before the mark
        {"2026-11-02T10:00:00+01:00", "A", "auto", true},     // 1
        {"2026-11-02T23:59:59+01:00", "A", "program", true},  // 2
        {"2026-11-05T08:00:00+01:00", "A", "unit", true},     // 3
        {"2026-11-08T23:59:59+01:00", "A", "auto", true},     // 4: the first week's last day
        {"2026-11-09T00:00:00+01:00", "A", "auto", true},     // 5: the next week's first
        {"2026-11-10T08:00:00+01:00", "A", "auto", false},    // failed
        {"2026-11-20T08:00:00+01:00", "A", "verify", true},   // no production
        {"2026-11-20T08:00:00+01:00", "B", "auto", true},     // another job
        {"2026-12-13T23:00:00+01:00", "A", "auto", true},     // 6
        {"2026-12-14T10:00:00+01:00", "A", "auto", true},     // 7: today
        {"2026-12-15T10:00:00+01:00", "A", "auto", true},     // 8: a clock set wrong
    };
    for (const Chip& c : chips) {
        app::ChipRecord r;
        r.Time = c.time;
        r.Channel = 1;
        r.Job = c.job;
        r.Operation = c.operation;
        r.Good = c.good;
        ASSERT_FALSE(app::AppendDayRecord(folder, r.Time, app::RecordLine(r)).error);
    }
    // Job, limit and mark time; the count covers the good production chips of job A from this time
    // on.
    const app::ProductionLimit::Mark mark{"A", 500, "2026-11-02T10:00:00+01:00"};
    std::string error;
    // All eight numbered records count, including the last one, whose time is later than the given
    // now, across several day files.
    EXPECT_EQ(app::ProductionLimit::CountGood(folder, mark, "2026-12-14T12:00:00+01:00", error), 8u) << error;
    // Marked today, and a date that is no date: one look from the mark on.
    EXPECT_EQ(app::ProductionLimit::CountGood(folder, {"A", 5, "2026-12-14T00:00:00+01:00"},
                                              "2026-12-14T12:00:00+01:00", error),
              2u);
    // A "now" that cannot be read as a time limits nothing, so the count is again 8.
    EXPECT_EQ(app::ProductionLimit::CountGood(folder, mark, "unknown", error), 8u);
}

TEST(ProductionLimit, MarksFileKeepsEachJobsMarkAndSkipsBrokenOnes) {
    using Mark = app::ProductionLimit::Mark;
    const std::vector<Mark> marks{{"A", 500, "2026-12-14T10:00:00+01:00"},
                                  {"", 7, "2026-12-14T11:00:00+01:00"},
                                  {"JOB 42.PBK", 999999999, "2026-12-14T12:00:00+01:00"}};
    std::vector<std::string> errors;
    // Marks survive being written and read back, even with an empty job name, a name with a space
    // and a dot, and a large limit.
    EXPECT_EQ(app::ProductionLimit::ParseMarks(app::ProductionLimit::MarksText(marks), errors), marks);
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);

    const std::string damaged =
        "[mark1]\njob = A\nlimit = 0\nfrom = 2026-12-14T10:00:00+01:00\n"    // no limit of 0
        "[mark2]\njob = B\nlimit = 10\n"                                     // no time
        "[mark3]\njob = C\nlimit = 10\nfrom = yesterday\n"                   // not a time
        "[mark4]\njob = D\nlimit = 12\nfrom = 2026-12-14T10:00:00+01:00\n";  // good
    const std::vector<Mark> read = app::ProductionLimit::ParseMarks(damaged, errors);
    // Each broken section is dropped with its own error, and only the complete mark for D is kept.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Job, "D");
    EXPECT_EQ(errors.size(), 3u) << testing::PrintToString(errors);
}
