// A scanned code changes the job, the operator or the work order. The job
// changes only through LoadProjectFile (never through the menu's command,
// which asks for a file), and only while no channel is busy: a refusal is
// said in the result and the log, without a box, so that a scanner at the
// line is never stopped by a dialog.
#include "app/MainForm.h"
#include "image/ProjectFile.h"

namespace app {

namespace {

JobCodeResult Done(JobCodeOutcome outcome, std::string value, std::string message) {
    return {outcome, std::move(value), {}, std::move(message)};
}

}  // namespace

JobCodeResult MainForm::ScanJobCode(const std::string& scanned) {
    const JobCodes codes = JobCodes::FromSettings(env_.settings, programFolder_);
    const JobCode code = codes.Classify(scanned);
    const auto refuse = [&](const std::string& reason) {
        JobCodeResult result =
            Done(JobCodeOutcome::Refused, {},
                 "Code \"" + PrintableCode(scanned) + "\" refused: " + reason + "; nothing changed.");
        AppendInfo(result.Message);
        return result;
    };
    JobCodeResult result;
    switch (code.Kind) {
        case JobCodeKind::Refused: return refuse(code.Reason);
        case JobCodeKind::Operator:
            Trace.Operator = code.Value;
            result = Done(JobCodeOutcome::OperatorSet, code.Value, "Operator: " + code.Value);
            break;
        case JobCodeKind::WorkOrder:
            Trace.WorkOrder = code.Value;
            result = Done(JobCodeOutcome::WorkOrderSet, code.Value, "Work order: " + code.Value);
            break;
        case JobCodeKind::Project: {
            if (AnyChannelBusy())
                return refuse("programming is running, the job cannot change until every channel has ended");
            const JobProject project = codes.FindProject(code.Value);
            if (project.Path.empty()) return refuse(project.Reason);
            const uint8_t loaded = LoadProjectFile(project.Path);
            if (loaded != image::kProjectOk)
                return refuse("the project file \"" + project.Path + "\" could not be loaded (result " +
                              std::to_string(loaded) + "), see the log");
            SetJobName(JobNameOfCode(code.Value));
            result = Done(JobCodeOutcome::ProjectLoaded, jobName_,
                          "Job " + jobName_ + ": project \"" + project.Path + "\" loaded");
            result.Path = project.Path;
            break;
        }
    }
    AppendInfo(result.Message);
    return result;
}

}  // namespace app
