// Ending the program while channels work: the window's close asks first, a
// signal or a stop does not; either way each chip in flight gets its aborted
// record through the one abort routine, and a firmware upgrade is waited for.
#include "app/MainForm.h"
#include "protocol/OperationState.h"

namespace app {

namespace {

constexpr const char* kCloseQuestion = "An operation is running. Abort it and close the program?";
constexpr const char* kWindowClosed = "window closed";

}  // namespace

bool MainForm::UpgradeRunning() const {
    for (const protocol::Channel& ch : channels_)
        if (ch.Op.ChannelBusy && ch.Op.ChannelState == protocol::StateFirmwareUpgrade) return true;
    return false;
}

MainForm::CloseAnswer MainForm::FormCloseQuery() {
    if (!AnyChannelBusy()) return CloseAnswer::Close;
    if (!env_.ui.askYesNo(kCloseQuestion)) return CloseAnswer::Stay;
    return EndOperations(kWindowClosed);
}

MainForm::CloseAnswer MainForm::EndOperations(const std::string& reason) {
    const protocol::AbortOutcome outcome = AbortOperations(reason);
    if (outcome.LeftRunning.empty()) return CloseAnswer::Close;
    for (const protocol::ChannelNumber n : outcome.LeftRunning)
        LogLine("Channel " + n.Text() + " : waiting for the firmware upgrade to end (" + reason + ")");
    return CloseAnswer::WaitForUpgrades;
}

}  // namespace app
