// The identification exchange that makes a unit online.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/MainForm.h"
#include "protocol/OperationState.h"

namespace app {

namespace {

// A raw frame without the packet layout: the request bytes A3 A5 35.
constexpr uint8_t kIdentifyRequest[] = {0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

constexpr uint8_t kIdentifyTag[] = {0xA3, 0xA5, 0x35};
constexpr char kModelName[] = "Rombex200ZOZ";
// The identification text: packet offsets 22..72, printable ASCII only.
constexpr size_t kIdTextFirst = 22;
constexpr size_t kIdTextEnd = 73;

// The text ends at the first byte outside 0x20..0x7F or at the end of the
// decoded reply, whichever comes first.
std::string identificationText(const uint8_t* packet, size_t length) {
    std::string text;
    for (size_t i = kIdTextFirst; i < std::min(kIdTextEnd, length); ++i) {
        if (packet[i] < 0x20 || packet[i] > 0x7F) break;
        text += static_cast<char>(packet[i]);
    }
    return text;
}

}  // namespace

void MainForm::SendIdentify(int channel) {
    serial::Port* port = PortComm(channel);
    if (port) port->SendData(kIdentifyRequest, sizeof kIdentifyRequest);
}

void MainForm::HandleIdentifyReply(int channelNumber) {
    Channel& ch = channel(channelNumber);
    uint16_t count = ch.Link.RxCount;
    const protocol::DecodeStatus decoded = protocol::DecodeFrame(ch.Link, count);
    if (decoded.status != 0) return;  // not a frame yet: wait for the unit's real answer

    const uint8_t* packet = ch.Link.PacketBuffer.get();
    const bool recognised = std::memcmp(packet, kIdentifyTag, sizeof kIdentifyTag) == 0 && packet[3] != 0;
    const std::string text = recognised ? identificationText(packet, decoded.length) : std::string();
    if (!text.starts_with(kModelName)) {
        ch.ChannelOnline = false;
        InfoPanel.setCaption("未找到设备!");
        Messages().LogLine("未找到设备!");
        return;
    }
    if (UnitNeedsUpgrade(channelNumber, text)) return;  // the upgrade takes the channel over

    ch.ChannelState = protocol::StateIdle;
    ch.ChannelOnline = true;
    if (ch.Gauge) ch.Gauge->setEnabled(true);
    InfoPanel.setCaption(text);
    Messages().LogLine("找到设备" + std::to_string(channelNumber) + " ：" + text + "!");
}

// Firmware upgrades come with the firmware file support; until then every
// unit runs the firmware it has.
bool MainForm::UnitNeedsUpgrade(int /*channel*/, const std::string& /*idText*/) { return false; }

}  // namespace app
