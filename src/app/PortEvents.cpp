// Hang-up and receive-error events of the four port components.
#include "app/MainForm.h"

namespace app {

void MainForm::PortCommReceiveError(int /*channel*/, uint32_t /*EventMask*/) {}

void MainForm::PortCommRequestHangup(int /*channel*/) {}

}  // namespace app
