#pragma once
// The codes a station's barcode scanner types (a keyboard-wedge scanner: a
// code and Enter): a job's code loads the project file of that name from
// the jobs folder; an operator code (OP:NAME) and a work-order code
// (WO:NUMBER) name who works and for which order, for the records.
//
// A job's code is matched against the names of the project files in the
// jobs folder, never joined into a path: with or without its .PBK, without
// regard to the case of ASCII letters. A code holding a path separator or
// "..", a control character, or nothing at all is refused, and so is a code
// that matches no file or several files whose names differ only in case.
#include <string>
#include <string_view>

#include "app/Settings.h"

namespace app {

inline constexpr const char* kProjectExtension = ".PBK";
// The longest code taken (a scanner types a line, not a file).
inline constexpr size_t kMaxJobCodeLength = 256;
// The most folder entries looked at for a job's file.
inline constexpr size_t kMaxJobsFolderEntries = 100000;

enum class JobCodeKind { Project, Operator, WorkOrder, Refused };

// What a scanned code asks for.
struct JobCode {
    JobCodeKind Kind = JobCodeKind::Refused;
    std::string Value;   // the job's code, the operator or the work order (trimmed)
    std::string Reason;  // why it is refused
};

// The project file a job's code names.
struct JobProject {
    std::string Path;    // empty when none is taken
    std::string Reason;  // why none is taken
};

enum class JobCodeOutcome { ProjectLoaded, OperatorSet, WorkOrderSet, Refused };

// What scanning a code did, for the window, the production view and the
// command line to show.
struct JobCodeResult {
    JobCodeOutcome Outcome = JobCodeOutcome::Refused;
    std::string Value;    // the job's name, the operator or the work order
    std::string Path;     // the project file loaded
    std::string Message;  // one line saying what happened, or why nothing did
    bool Refused() const { return Outcome == JobCodeOutcome::Refused; }
};

class JobCodes {
public:
    // Empty prefixes take no code. jobsFolder: absolute, or relative to the
    // program folder (with its trailing separator); empty: "Jobs/".
    JobCodes(std::string operatorPrefix, std::string workOrderPrefix, const std::string& jobsFolder,
             const std::string& programFolder);
    // From the settings station/operatorPrefix, station/workOrderPrefix and
    // station/jobsFolder.
    static JobCodes FromSettings(const Settings& settings, const std::string& programFolder);

    // The code as scanned: white space around it is dropped.
    JobCode Classify(std::string_view scanned) const;
    // The one project file in the jobs folder a job's code names.
    JobProject FindProject(const std::string& code) const;
    const std::string& Folder() const { return folder_; }

private:
    std::string operatorPrefix_, workOrderPrefix_;
    std::string folder_;
};

// The job's name records carry for a code: the code without its .PBK.
std::string JobNameOfCode(std::string_view code);
// A text for messages: control characters shown as '?'.
std::string PrintableCode(std::string_view text);

}  // namespace app
