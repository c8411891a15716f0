// The events of the four port components: received bytes, receive errors
// and hang-ups.
#include "app/MainForm.h"
#include "protocol/LinkReceive.h"
#include "protocol/ResultText.h"

namespace app {

// A whole frame goes to the identification while the unit is not online,
// to the operation engine once it is; an idle unit's reports that arrived
// together are handled one after the other. With reads that end on a
// frame's end, every frame a delivery completes is taken in turn, and one
// that arrived before the request it would answer is dropped.
void MainForm::PortCommReceiveData(protocol::ChannelNumber channel, const uint8_t* Buffer, uint16_t BufferLength) {
    protocol::Channel& ch = Channel(channel);
    if (const serial::Port* port = ch.Port()) ch.Link.RxArrived = port->ReceivedAt();
    if (!protocol::AppendReceived(ch, Buffer, BufferLength)) return;
    bool more = false;
    do {
        more = protocol::TakesFollowingFrames(ch);
        if (protocol::DropStrayFrame(ch)) continue;
        protocol::FrameHandled handled(ch);
        ch.Link.RxLeft = 0;
        if (ch.ChannelOnline) {
            protocol::EngineContext engine = Engine();
            protocol::DispatchReply(ch, engine);
        } else {
            HandleIdentifyReply(channel);
        }
    } while (more && protocol::TakeNextFrame(ch));
}

// Drops the partly received frame and the running operation (a serial
// communication error, ended where it stood); the channel counts as idle
// for the next command. Nothing is logged, but the dropped chip gets its
// failed record through the ended event.
void MainForm::PortCommReceiveError(protocol::ChannelNumber channel, uint32_t /*EventMask*/) {
    protocol::Channel& ch = Channel(channel);
    ch.Link.RxCount = 0;
    if (!ch.Op.ChannelBusy) return;
    protocol::OperationEnd end;
    end.Code = protocol::kResultSerialError;
    end.Dropped = true;
    end.Message = protocol::ResultMessage(channel.Value(), end.Code, ch.Op.ChannelState);
    protocol::EndOperation(ch, *this, std::move(end));
}

// The unit has gone: a running operation, a firmware upgrade included,
// ends at once (the unit cannot answer any more) with "unit disconnected"
// in the log and the chip's record, and the unit leaves the port list.
// The hot-plug watch ends a unit whose port has gone the same way.
void MainForm::PortCommRequestHangup(protocol::ChannelNumber channel) {
    protocol::Channel& ch = Channel(channel);
    const bool wasOnline = ch.ChannelOnline;
    if (ch.PortOpen()) ForgetPort(ch.PortName);
    ch.ClosePort();
    ch.ChannelOnline = false;
    if (ch.Op.ChannelBusy) {
        protocol::OperationEnd end;
        end.Code = protocol::kResultDisconnected;
        end.Message = protocol::kUnitDisconnected;
        LogLine("Channel " + channel.Text() + " : " + end.Message);
        protocol::EndOperation(ch, *this, std::move(end));
    }
    GaugeOf(channel).setEnabled(false);
    const int entry = Controls.Ports.ComboBoxCOM.indexOf(ch.PortName);
    if (entry >= 0) Controls.Ports.ComboBoxCOM.removeItem(entry);
    if (Controls.Ports.ComboBoxCOM.items().empty()) Controls.Ports.ComboBoxCOM.setText(kPortListPrompt);
    if (wasOnline) Signals.UnitLeft(ch);
}

}  // namespace app
