// Scanned codes: what each asks for, the project file a job's code names in
// the jobs folder, and the window taking a code (a hit loads the project
// and names the job; a refused code changes nothing and says why).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProjectFixture.h"
#include "app/JobCodes.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using app::JobCodeKind;
using app::JobCodeOutcome;
using testing_support::FormWithPorts;

// Tests JobCodes, which sorts a scanned code into a project, operator or work-order request or a
// refusal and finds a job's project file in the jobs folder, and MainForm::ScanJobCode, which acts
// on that result. Classify trims surrounding whitespace, matches the prefixes given to the
// constructor without regard to case, and refuses empty, over-long, path-like and
// control-character codes with a reason. Folder resolves the jobs folder against the program
// folder, and FindProject matches file names without regard to case. JobBench gives a window with
// a saved project in Jobs and a different chip loaded, so a successful scan visibly changes the
// chip, and a refused one is checked against a snapshot.
TEST(JobCodes, WhatEachCodeAsksFor) {
    // Arguments in order: operator prefix, work-order prefix, jobs folder (empty takes the
    // default) and program folder, as the Folder test below shows.
    const app::JobCodes standard("OP:", "WO:", "", "/prog/");
    // Custom prefixes replace OP: and WO:, so "OP:Alice" becomes a project code.
    const app::JobCodes custom("USER=", "ORDER#", "", "/prog/");
    // With empty prefixes "OP:Alice" is neither operator nor work order and names a project.
    const app::JobCodes noPrefixes("", "", "", "/prog/");
    struct Case {
        const app::JobCodes& codes;
        std::string scanned;
        JobCodeKind kind;
        std::string value;  // or a piece of the reason
    } cases[] = {
        {standard, "ABC-1\r\n", JobCodeKind::Project, "ABC-1"},
        {standard, "  abc.pbk\t", JobCodeKind::Project, "abc.pbk"},
        {standard, "OP:Alice Wong\r", JobCodeKind::Operator, "Alice Wong"},
        {standard, "op: bob", JobCodeKind::Operator, "bob"},
        {standard, "WO:4711", JobCodeKind::WorkOrder, "4711"},
        {standard, "OP:", JobCodeKind::Refused, "no operator after OP:"},
        {standard, "WO:   ", JobCodeKind::Refused, "no work order after WO:"},
        {standard, "", JobCodeKind::Refused, "empty"},
        {standard, " \r\n", JobCodeKind::Refused, "empty"},
        {standard, "../ABC", JobCodeKind::Refused, "path separator"},
        {standard, "Jobs/ABC", JobCodeKind::Refused, "path separator"},
        {standard, "C:\\Jobs\\ABC", JobCodeKind::Refused, "path separator"},
        {standard, "..", JobCodeKind::Refused, "\"..\""},
        {standard, "A..PBK", JobCodeKind::Refused, "\"..\""},
        {standard, "AB\x1b[2JC", JobCodeKind::Refused, "control character"},
        {standard, "OP:Al\x07ice", JobCodeKind::Refused, "control character"},
        {standard, std::string(app::kMaxJobCodeLength + 1, 'A'), JobCodeKind::Refused, "longer than"},
        {custom, "USER=carol", JobCodeKind::Operator, "carol"},
        {custom, "order#88", JobCodeKind::WorkOrder, "88"},
        {custom, "OP:Alice", JobCodeKind::Project, "OP:Alice"},  // no longer an operator code
        {noPrefixes, "OP:Alice", JobCodeKind::Project, "OP:Alice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanned);
        // Classify trims first, so "ABC-1\r\n" yields ABC-1 and " \r\n" counts as empty; "op: bob"
        // shows the prefix matched without case and the value trimmed after it.
        const app::JobCode code = c.codes.Classify(c.scanned);
        EXPECT_EQ(code.Kind, c.kind);
        // For a refusal the expected value is only a piece of the reason, so the wording around it
        // may change.
        if (c.kind == JobCodeKind::Refused)
            EXPECT_NE(code.Reason.find(c.value), std::string::npos) << code.Reason;
        else
            EXPECT_EQ(code.Value, c.value);
    }
    // JobNameOfCode drops a .pbk extension and leaves other codes whole; PrintableCode replaces
    // the control byte 0x1B with '?'.
    EXPECT_EQ(app::JobNameOfCode("abc.pbk"), "abc");
    EXPECT_EQ(app::JobNameOfCode("ABC-1"), "ABC-1");
    EXPECT_EQ(app::PrintableCode("a\x1b[2J"), "a?[2J");
}

TEST(JobCodes, TheJobsFolderIsThatOfTheProgramUnlessAbsolute) {
    // With no folder given, the jobs folder is Jobs/ under the program folder; a relative one is
    // appended to it; an absolute one is kept as is.
    EXPECT_EQ(app::JobCodes("OP:", "WO:", "", "/prog/").Folder(), "/prog/Jobs/");
    EXPECT_EQ(app::JobCodes("OP:", "WO:", "Line3/jobs", "/prog/").Folder(), "/prog/Line3/jobs");
    const std::string absolute = fs::current_path().string();
    EXPECT_EQ(app::JobCodes("OP:", "WO:", absolute, "/prog/").Folder(), absolute);
    // Default Settings give the same Jobs/ folder.
    EXPECT_EQ(app::JobCodes::FromSettings(app::Settings(), "/prog/").Folder(), "/prog/Jobs/");
}

TEST(JobCodes, AJobsCodeNamesOneProjectFileWhateverTheCase) {
    testing_support::TempDir dir;
    const fs::path jobs = dir.path() / "Jobs";
    // A directory named Folder.PBK sits beside the files, so a directory matching a code can be
    // shown not to count.
    fs::create_directories(jobs / "Folder.PBK");
    for (const char* name : {"ABC-1.PBK", "lower.pbk", "Twin.PBK", "notes.txt", "Image.hex"})
        std::ofstream(jobs / name) << "x";
    // dir.folder() is the program folder, so the default jobs folder is Jobs under the temporary
    // directory.
    const app::JobCodes codes("OP:", "WO:", "", dir.folder());
    struct Case {
        const char* code;
        const char* file;    // the file taken, or nothing
        const char* reason;  // a piece of why not
    } cases[] = {
        {"ABC-1", "ABC-1.PBK", ""},
        {"abc-1", "ABC-1.PBK", ""},
        {"Abc-1.pbk", "ABC-1.PBK", ""},
        {"LOWER", "lower.pbk", ""},
        {"lower.PBK", "lower.pbk", ""},
        {"ABC", "", "no project file"},
        {"notes", "", "no project file"},      // not a project file
        {"notes.txt", "", "no project file"},  // nor with its own extension
        {"Folder", "", "no project file"},     // a folder is no file
        {"ABC-1.PBK.PBK", "", "no project file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // With or without the .pbk extension and in any case, a code reaches ABC-1.PBK, while a
        // doubled extension, a .txt file or a directory gives no path.
        const app::JobProject project = codes.FindProject(c.code);
        if (*c.file) {
            EXPECT_EQ(fs::path(project.Path), jobs / c.file);  // either separator on Windows
        } else {
            EXPECT_EQ(project.Path, "");
            EXPECT_NE(project.Reason.find(c.reason), std::string::npos) << project.Reason;
        }
    }
    // Two files whose names differ only in case (where the file system
    // keeps both): neither is taken, and the reason says so.
    std::ofstream(jobs / "twin.pbk") << "x";
    // Seven entries (the Folder.PBK directory and six files) mean the file system kept twin.pbk
    // beside Twin.PBK; where it did not, the check is skipped.
    if (std::distance(fs::directory_iterator(jobs), fs::directory_iterator()) == 7) {
        const app::JobProject twin = codes.FindProject("TWIN");
        EXPECT_EQ(twin.Path, "");
        EXPECT_NE(twin.Reason.find("differ only in case"), std::string::npos) << twin.Reason;
    }
    // A jobs folder "none/" that does not exist gives an empty path and a reason.
    const app::JobProject missing = app::JobCodes("OP:", "WO:", "none/", dir.folder()).FindProject("ABC-1");
    EXPECT_EQ(missing.Path, "");
    EXPECT_NE(missing.Reason.find("cannot be read"), std::string::npos) << missing.Reason;
}

// A window with a job's project in its jobs folder, and another chip and
// image loaded in its place.
struct JobBench : FormWithPorts {
    // Path of the saved Line-A.PBK project, as returned when it was saved.
    std::string project;
    JobBench() {
        fs::create_directory(dir.path() / "Jobs");
        // First chip and image, saved into the project so that loading it brings this chip back.
        testing_support::ChooseChipWithImage(*this, "HC32L136K8TA", 7);
        project = testing_support::SaveAnswered(*this, "Jobs/Line-A.PBK");
        // A second chip and image replace the first, so a loaded project shows by the chip name.
        testing_support::ChooseChipWithImage(*this, "HC32F460PCTB", 4, 99);
        // Boxes from setting up are cleared so the tests see only those a scan shows.
        ui.shown.clear();
    }
};

TEST(JobCodes, AScannedJobsCodeLoadsItsProjectAndNamesTheJob) {
    JobBench b;
    // The trimmed code matches Line-A.PBK without regard to case; the value keeps the code's own
    // case without the extension, line-a.
    const app::JobCodeResult result = b.form->ScanJobCode(" line-a.pbk\r\n");
    EXPECT_EQ(result.Outcome, JobCodeOutcome::ProjectLoaded) << result.Message;
    EXPECT_EQ(fs::path(result.Path), fs::path(b.project));  // either separator on Windows
    EXPECT_EQ(result.Value, "line-a");
    EXPECT_EQ(b.form->State.ChipName, "HC32L136K8TA");
    EXPECT_EQ(b.form->JobName(), "line-a") << "the code, as the records carry it";
    // The log line is compared from "Job " on, skipping its time prefix.
    EXPECT_EQ(b.Log().back().substr(b.Log().back().find("Job ")), "Job line-a: project \"" + result.Path + "\" loaded");

    // Loaded through the menu, the job is the project file's name.
    testing_support::LoadAnswered(b, b.project);
    // Loading the same file through the menu takes the job name from the file, Line-A, not from
    // the scanned code.
    EXPECT_EQ(b.form->JobName(), "Line-A");
}

TEST(JobCodes, OperatorAndWorkOrderCodesSetWhatTheRecordsCarry) {
    JobBench b;
    // The snapshot shows that operator and work-order codes leave the rest of the window
    // unchanged; only Trace changes.
    const testing_support::FormSnapshot before(*b.form);
    EXPECT_EQ(b.form->ScanJobCode("OP:Alice").Outcome, JobCodeOutcome::OperatorSet);
    EXPECT_EQ(b.form->ScanJobCode("WO:4711").Outcome, JobCodeOutcome::WorkOrderSet);
    EXPECT_EQ(b.form->Trace.Operator, "Alice");
    EXPECT_EQ(b.form->Trace.WorkOrder, "4711");
    testing_support::ExpectSameSnapshot(before, testing_support::FormSnapshot(*b.form));
    // Channels at work do not stop an operator from signing on.
    b.OnlineWithChip();
    b.Channel(2).Op.ChannelBusy = true;
    // Unlike a project code, an operator code is accepted while channel 2 is busy.
    EXPECT_EQ(b.form->ScanJobCode("OP:Bob").Outcome, JobCodeOutcome::OperatorSet);
}

TEST(JobCodes, ARefusedCodeChangesNothingAndSaysWhy) {
    struct Case {
        const char* code;
        const char* reason;
        // busy marks the case that needs a running channel; it is refused even though Line-A
        // exists.
        bool busy = false;
    } cases[] = {
        {"Line-B", "no project file"},
        {"../Jobs/Line-A", "path separator"},
        {"..", "\"..\""},
        {"", "empty"},
        {"Line\x1b-A", "control character"},
        {"Line-A", "programming is running", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A fresh bench per case, so each refusal is measured against untouched state.
        JobBench b;
        if (c.busy) {
            b.OnlineWithChip();
            b.Channel(3).Op.ChannelBusy = true;
        }
        const testing_support::FormSnapshot before(*b.form);
        const std::string jobBefore = b.form->JobName();
        const app::JobCodeResult result = b.form->ScanJobCode(c.code);
        EXPECT_TRUE(result.Refused());
        EXPECT_NE(result.Message.find(c.reason), std::string::npos) << result.Message;
        EXPECT_NE(b.Log().back().find(result.Message), std::string::npos) << "logged";
        // Refusals are reported in the result and the log, not in a box.
        EXPECT_TRUE(b.ui.shown.empty()) << "no box: " << b.ui.shown.front().text;
        testing_support::ExpectSameSnapshot(before, testing_support::FormSnapshot(*b.form));
        EXPECT_EQ(b.form->JobName(), jobBefore);
    }
}

}  // namespace
