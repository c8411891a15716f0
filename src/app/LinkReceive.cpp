// Received bytes of the four channels: reassembly and hand-over of frames.
#include "app/MainForm.h"

namespace app {

void MainForm::PortCommReceiveData(int /*channel*/, const uint8_t* /*Buffer*/, uint16_t /*BufferLength*/) {}

}  // namespace app
