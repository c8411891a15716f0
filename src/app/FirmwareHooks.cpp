// Where the firmware file meets the window: read at start-up, compared with
// each identified unit.
#include "app/MainForm.h"

namespace app {

// Not yet: reading and checking the firmware file, which sets FirmwarePresent.
void MainForm::LoadFirmwareFile(const std::string& /*path*/) {}

// Not yet: comparing the unit's version with the file's and starting the
// upgrade of an older unit; until then every unit keeps its firmware.
bool MainForm::UnitNeedsUpgrade(protocol::ChannelNumber /*channel*/, const std::string& /*idText*/) { return false; }

}  // namespace app
