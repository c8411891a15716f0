// Where the firmware file meets the window: read at start-up, compared with
// each identified unit.
#include "app/MainForm.h"

namespace app {

namespace {

constexpr const char* kOversizedText = "文件超出规定的范围，缓冲溢出!!!";
constexpr const char* kInvalidFileText = "文件\"RombexZOZ.RFW\"校验错误，不能升级编程器固件，请确认！";

}  // namespace

void MainForm::LoadFirmwareFile(const std::string& path) {
    firmware_ = std::make_unique<firmware::FirmwareFile>(firmware::LoadFirmwareFile(path));
    State.FirmwarePresent = firmware_->Valid;
    if (firmware_->Oversized) env_.ui.showMessage(kOversizedText);
    if (firmware_->Valid) return;
    // A file that is there but cannot be used must not pass for a missing
    // one: say what is wrong with it.
    AppendInfo("File of \"RombexZOZ.RFW\" is not valid: " + firmware_->Reason + "!");
    env_.ui.showMessage(kInvalidFileText);
}

// Only a valid file's version counts: a damaged file must neither upgrade a
// unit nor keep it from coming online.
bool MainForm::UnitNeedsUpgrade(protocol::ChannelNumber /*channel*/, const std::string& idText) {
    if (!firmware_ || !firmware_->Valid) return false;
    return firmware::UnitNeedsUpgrade(idText, firmware_->VersionText());
}

}  // namespace app
