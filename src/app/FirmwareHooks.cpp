// Where the firmware file meets the window: read at start-up and by "Do
// Firmware Upgrade", compared with each identified unit, and sent to the
// units block by block.
#include <filesystem>

#include "app/MainForm.h"
#include "firmware/DemoFirmware.h"
#include "protocol/ChannelLink.h"
#include "protocol/CommandSenders.h"
#include "protocol/Frame.h"
#include "protocol/OperationState.h"
#include "protocol/ResultText.h"

namespace app {

namespace {

constexpr const char* kNotFoundText = "文件\"RombexZOZ.RFW\"没有找到，请确认！";
constexpr const char* kOversizedText = "文件超出规定的范围，缓冲溢出!!!";
constexpr const char* kInvalidFileText = "文件\"RombexZOZ.RFW\"校验错误，不能升级编程器固件，请确认！";

}  // namespace

void MainForm::LoadFirmwareFile(const std::string& path) {
    firmware_ = std::make_unique<firmware::FirmwareFile>(firmware::LoadFirmwareFile(path));
    State.FirmwarePresent = firmware_->Valid;
    if (firmware_->Oversized) env_.ui.showMessage(kOversizedText);
    firmwareIsDemos_ = env_.demoFirmwareFolder.empty() && firmware::IsDemoFirmware(*firmware_);
    if (firmware_->Valid) return;
    // A file that is there but cannot be used must not pass for a missing
    // one: say what is wrong with it.
    AppendInfo("File of \"RombexZOZ.RFW\" is not valid: " + firmware_->Reason + "!");
    env_.ui.showMessage(kInvalidFileText);
}

// Only a valid file's version counts: a damaged file must neither upgrade a
// unit nor keep it from coming online.
bool MainForm::UnitNeedsUpgrade(protocol::ChannelNumber channel, const std::string& idText) {
    if (!State.FirmwarePresent || !firmware_ || !firmware_->Valid) return false;
    if (!firmware::UnitNeedsUpgrade(idText, firmware_->VersionText())) return false;
    if (firmwareIsDemos_) {
        AppendInfo("编程器" + channel.Text() +
                   " : not upgraded: \"RombexZOZ.RFW\" is the firmware of --demo's simulated units, not of a unit");
        return false;
    }
    StartFirmwareUpgrade(channel);
    return true;
}

// "Do Firmware Upgrade" reads the file again before it sends anything.
std::optional<NotStarted> MainForm::FirmwareFileRefusal() {
    const std::string path = FirmwarePath();
    if (!std::filesystem::exists(path)) {
        State.FirmwarePresent = false;
        env_.ui.showMessage(kNotFoundText);
        return NotStarted::NoFirmwareFile;
    }
    LoadFirmwareFile(path);  // says itself what is wrong with the file
    if (!State.FirmwarePresent) return NotStarted::FirmwareInvalid;
    return std::nullopt;
}

// Takes the channel over whatever it was doing: the upgrade starts at once.
void MainForm::StartFirmwareUpgrade(protocol::ChannelNumber n) {
    if (!State.FirmwarePresent || !firmware_ || !firmware_->Valid) return;
    protocol::Channel& ch = Channel(n);
    ch.ChannelOnline = true;
    ch.Op.ChannelState = protocol::StateFirmwareUpgrade;
    ch.Op.ChannelBusy = true;
    ch.Op.TimeoutTicks = firmware::kFirstBlockTimeoutTicks;
    firmware::FirmwareUpgrade& upgrade = upgrades_[n.Index()];
    const firmware::UpgradeStep first = upgrade.Start(firmware_->FirmwareStart, firmware_->FirmwareEnd);
    ch.Op.BlockCounter = first.address;
    ch.Op.BlockTotal = upgrade.BlockTotal();
    GaugeOf(n).setEnabled(true);
    ch.Progress.Failed = false;
    protocol::ShowProgress(ch, *this, firmware::kUpgradeGaugeStart, ch.Op.BlockTotal);
    AppendInfo(firmware::UpgradeStartText(n.Value()));
    SendFirmwareBlock(ch, ch.Op.BlockCounter);
}

// A unit that answers a block with an error code holds a partial image: its
// upgrade ends there with the code's message, and it is not restarted into
// that image.
void MainForm::ContinueFirmwareUpgrade(protocol::Channel& ch, uint8_t code) {
    protocol::ShowProgress(ch, *this, ch.Progress.Position + 1);
    const firmware::UpgradeStep step = upgrades_[ch.Number.Index()].OnReply(code);
    switch (step.kind) {
        case firmware::UpgradeStep::Kind::SendBlock:
            ch.Op.BlockCounter = step.address;
            SendFirmwareBlock(ch, step.address);
            return;
        case firmware::UpgradeStep::Kind::Restart:
            protocol::SendRestart(ch);
            AppendInfo(firmware::UpgradeCompletedText(ch.Number.Value()));
            protocol::EndOperation(ch, *this, uint8_t{0});
            return;
        case firmware::UpgradeStep::Kind::Fail: FailUpgrade(ch, step.result); return;
    }
}

void MainForm::FailUpgrade(protocol::Channel& ch, uint8_t code) {
    // The unit's prefix: the failure is the programmer's, not a chip's.
    protocol::ReportResult(*this, ch.Number, code, protocol::StateDownload);
    protocol::OperationEnd end;
    end.Code = code;
    end.Failed = true;
    end.Message = protocol::ResultMessage(ch.Number.Value(), code, protocol::StateDownload);
    protocol::EndOperation(ch, *this, std::move(end));
}

bool MainForm::SendFirmwareBlock(protocol::Channel& ch, uint16_t address) {
    const std::span<uint8_t> packet(ch.Link.PacketBuffer.get(), protocol::kPacketBufferSize);
    // Never from a file that is not valid (a later read may have replaced it).
    if (!firmware_ || !firmware::BuildFirmwareBlockPacket(*firmware_, address, ch.Op.BlockTotal, packet)) {
        FailUpgrade(ch, protocol::FrameFormatError);
        return false;
    }
    return protocol::SendPacket(ch.Link, ch.Port(), firmware::kBlockImageBytes);
}

}  // namespace app
