// What the production view and the production limit ask of the form: what
// the limit's controls and the loaded job want (followed by the timer), the
// operator's reset, and the serial series' line of the view's banner.
#include "app/MainForm.h"

namespace app {

void MainForm::SetJobName(const std::string& name) {
    jobName_ = name;
    ++jobLoads_;
}

ProductionLimit::Wanted MainForm::LimitWanted() const {
    ProductionLimit::Wanted wanted;
    wanted.Job = jobName_;
    wanted.JobLoads = jobLoads_;
    const int64_t limit = Controls.Limits.SpinEditNum.value();
    if (Controls.Limits.CheckBoxCtrl.checked() && limit > 0) wanted.Limit = static_cast<uint32_t>(limit);
    return wanted;
}

void MainForm::SetSeriesLine(std::string text) {
    if (text == seriesLine_) return;
    seriesLine_ = std::move(text);
    SeriesLineChanged();
}

void MainForm::ResetLimitCount1Click() {
    if (RefusedWhileLocked(LockedAction::SettingsEdit)) return;
    Limit.Reset(LimitWanted());
}

}  // namespace app
