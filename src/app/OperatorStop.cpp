// The operator's Stop: the one abort routine, then the restart that makes
// each stopped unit ready for the next chip. A firmware upgrade is never
// cut; Stop says that it waits for it.
#include "app/MainForm.h"
#include "protocol/CommandSenders.h"

namespace app {

namespace {

constexpr const char* kOperatorStop = "operator stop";

}  // namespace

protocol::AbortOutcome MainForm::StopOperations(std::optional<protocol::ChannelNumber> only) {
    const protocol::AbortOutcome outcome = AbortOperations(kOperatorStop, only);
    for (const protocol::ChannelNumber n : outcome.Aborted) {
        protocol::Channel& ch = channels_[n];
        // A unit that hung up has no port to restart.
        if (!ch.ChannelOnline) continue;
        AppendInfo("Reset Programmer " + n.Text() + ".");
        protocol::SendRestart(ch);
    }
    for (const protocol::ChannelNumber n : outcome.LeftRunning)
        LogLine("Channel " + n.Text() + " : Stop waits for the firmware upgrade to end");
    return outcome;
}

void MainForm::Stop1Click() { StopOperations(); }

void MainForm::ProductionView1Click() {
    if (ShowProduction) ShowProduction();
}

}  // namespace app
