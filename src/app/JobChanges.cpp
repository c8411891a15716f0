// Changing the job (image, project, chip) is refused while the units are
// working on it: a channel in an operation reads the image and the records
// block by block, so a change midway would give one chip parts of two jobs.
#include "app/MainForm.h"

namespace app {

namespace {

constexpr const char* kBusyRefusal =
    "Programming is running: the image, the project and the chip cannot be changed now. "
    "Wait until every channel has ended, then try again.";

}  // namespace

bool MainForm::AnyChannelBusy() {
    for (const protocol::Channel& ch : channels_)
        if (ch.Op.ChannelBusy) return true;
    return false;
}

bool MainForm::RefusedWhileBusy() {
    if (!AnyChannelBusy()) return false;
    AppendInfo(kBusyRefusal);
    Ui().showError(kBusyRefusal);
    return true;
}

}  // namespace app
