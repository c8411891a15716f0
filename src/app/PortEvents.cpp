// Hang-up and receive-error events of the four port components.
#include "app/MainForm.h"

namespace app {

// Drops the partly received frame and the running operation, silently; the
// channel counts as idle for the next command.
void MainForm::PortCommReceiveError(int channel, uint32_t /*EventMask*/) {
    Channel& ch = this->channel(channel);
    ch.Link.RxCount = 0;
    ch.ChannelBusy = false;
}

// The unit has gone: nothing is logged; a running operation ends by its
// time-out.
void MainForm::PortCommRequestHangup(int channel) {
    if (serial::Port* port = PortComm(channel)) port->ClosePort();
    Channel& ch = this->channel(channel);
    ch.ChannelOnline = false;
    ch.Gauge->setEnabled(false);
    const int entry = ComboBoxCOM.indexOf(ch.PortName);
    if (entry >= 0) ComboBoxCOM.removeItem(entry);
    if (ComboBoxCOM.items().empty()) ComboBoxCOM.setText(kPortListPrompt);
}

}  // namespace app
