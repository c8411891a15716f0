// Where the firmware file meets the window: read at start-up, compared with
// each identified unit.
#include "app/MainForm.h"

namespace app {

// Not yet: read and check the firmware file, setting FirmwarePresent.
void MainForm::LoadFirmwareFile(const std::string& /*path*/) {}

// Not yet: compare the unit's version with the file's and upgrade an older unit.
bool MainForm::UnitNeedsUpgrade(protocol::ChannelNumber /*channel*/, const std::string& /*idText*/) { return false; }

}  // namespace app
