// What the window shows of a unit's answer to the identification request.
#include "app/MainForm.h"
#include "protocol/Identification.h"
#include "protocol/OperationState.h"

namespace app {

void MainForm::HandleIdentifyReply(protocol::ChannelNumber channel) {
    protocol::Channel& ch = Channel(channel);
    const protocol::IdentifyReply reply = protocol::ReadIdentifyReply(ch);
    if (!reply.Decoded) return;  // not a frame yet: wait for the unit's real answer
    if (!reply.FromOurModel()) {
        ch.ChannelOnline = false;
        Controls.Log.InfoPanel.setCaption("未找到设备!");
        AppendInfo("未找到设备!");
        return;
    }
    if (UnitNeedsUpgrade(channel, reply.Text)) return;  // the upgrade takes the channel over

    ch.Op.ChannelState = protocol::StateIdle;
    ch.ChannelOnline = true;
    ch.UnitText = reply.Text;
    GaugeOf(channel).setEnabled(true);
    Controls.Log.InfoPanel.setCaption(reply.Text);
    AppendInfo("找到设备" + channel.Text() + " ：" + reply.Text + "!");
    NoteUnitsJob();
    Signals.UnitOnline(ch);
}

}  // namespace app
