// The identification exchange that makes a unit online.
#include "app/MainForm.h"

namespace app {

namespace {

// A raw frame without the packet layout: the request bytes A3 A5 35.
constexpr uint8_t kIdentifyRequest[] = {0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

void MainForm::SendIdentify(int channel) {
    serial::Port* port = PortComm(channel);
    if (port) port->SendData(kIdentifyRequest, sizeof kIdentifyRequest);
}

}  // namespace app
