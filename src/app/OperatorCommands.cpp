// The production commands of the button bar and the "&Command" menu: each
// checks its preconditions, collects the configuration and starts the same
// operation on every online, idle channel, which then runs on its own,
// driven by its unit's replies.
#include "app/MainForm.h"
#include "protocol/CommandSenders.h"
#include "protocol/OperationState.h"
#include "protocol/PacketCodes.h"

namespace app {

namespace {

constexpr const char* kSeparatorLine = "...........................................";

constexpr uint16_t kRamCodeGaugeMax = 300;
constexpr uint16_t kOtpGaugeMax = 4;
constexpr uint16_t kEraseGaugeBase = 900;

// The erase command's time-out and gauge grow with the Flash: one more tick,
// and one more gauge step, for every 5 KB.
uint16_t GrowsWithFlash(uint16_t base, uint16_t flashSizeKB) { return static_cast<uint16_t>(flashSizeKB / 5 + base); }

std::string StartLine(const char* format, protocol::ChannelNumber n) {
    std::string line = format;
    line.replace(line.find("%d"), 2, n.Text());
    return line;
}

}  // namespace

enum class AutoFlag { Unchanged, Set, Clear };
enum class FirstPacket { RamCode, BlankCheck, Erase, Program, Verify, ReadOption, WriteOption, WriteOtp };

// One row of the command table.
struct OperatorCommand {
    bool needsImage;
    bool separator;
    bool focus;
    const char* startLine;  // %d: the channel number
    uint8_t state;
    AutoFlag automatic;
    FirstPacket first;
};

namespace {

void SendFirst(FirstPacket first, protocol::Channel& ch, protocol::EngineContext& engine) {
    using namespace protocol;
    switch (first) {
        case FirstPacket::RamCode: SendRamCode(ch, engine); break;
        case FirstPacket::BlankCheck: SendChipOperation(ch, engine, CmdChipOperation, SubBlankCheck); break;
        case FirstPacket::Erase: SendChipOperation(ch, engine, CmdChipOperation, SubErase); break;
        case FirstPacket::Program: SendProgramStep(ch, engine); break;
        case FirstPacket::Verify: SendReadStep(ch, engine); break;
        case FirstPacket::ReadOption: SendChipOperation(ch, engine, CmdChipOperation, SubReadOption); break;
        case FirstPacket::WriteOption: SendWriteOption(ch, engine); break;
        case FirstPacket::WriteOtp: SendWriteDataMemory(ch, engine); break;
    }
}

}  // namespace

// The common sequence of the nine operation commands; gaugeMax as the
// command's row gives it for the chosen chip. Returns the channels started,
// or why none started.
CommandResult MainForm::RunOperatorCommand(const OperatorCommand& command, uint16_t gaugeMax) {
    if (command.separator) AppendPlain(kSeparatorLine);
    Controls.Views.ViewPageCtrl.setActivePage(Controls.Views.ChipSett);
    if (command.focus && FocusButtonBar) FocusButtonBar();
    if (!State.Image.ChipSelected) {
        env_.ui.showInformation("请选择并确认芯片型号！");
        return CommandResult::Refused(NotStarted::NoChip);
    }
    if (command.needsImage && !State.Image.ImageLoaded) {
        env_.ui.showInformation("请加载目标文件！");
        return CommandResult::Refused(NotStarted::NoImage);
    }
    if (command.first == FirstPacket::RamCode) UpdateOptionSum();
    CollectConfig();  // a bad number stops the command here, with its box
    // Online serial numbers: each channel's chip gets its own number.
    SerialUse serials = SerialUse::None;
    if (Controls.SerialNumbers.ChkBoxPCSN.checked()) {
        if (command.first == FirstPacket::Program || command.automatic == AutoFlag::Set) serials = SerialUse::Write;
        if (command.first == FirstPacket::Verify) serials = SerialUse::Verify;
    }
    if (serials == SerialUse::Write && !PcSerialAddressAccepted())
        return CommandResult::Refused(NotStarted::SettingsRefused);

    if (command.first != FirstPacket::RamCode) NoteUnitsJob();  // the settings just collected

    protocol::EngineContext engine = Engine();
    std::vector<protocol::Channel*> startedChannels;
    for (protocol::Channel& ch : channels_) {
        if (ch.Op.ChannelBusy || !ch.ChannelOnline) continue;
        startedChannels.push_back(&ch);
        ch.Op.ChannelState = command.state;
        if (command.automatic != AutoFlag::Unchanged) ch.Op.AutoSequence = command.automatic == AutoFlag::Set;
        AppendInfo(StartLine(command.startLine, ch.Number));
        const std::string serial = PrepareChipContent(ch, serials);
        protocol::ArmChannel(ch, State, gaugeMax, *this);
        ChipRecords.Started(ch.Number, env_.clock.ElapsedMs(), serial);
        SendFirst(command.first, ch, engine);
        if (command.first == FirstPacket::Erase)
            ch.Op.TimeoutTicks = GrowsWithFlash(protocol::kArmTimeoutTicks, State.Image.FlashSizeKB);
    }
    if (command.first == FirstPacket::RamCode) DownloadStarting(startedChannels);
    if (startedChannels.empty()) {
        env_.ui.showInformation("请连接好设备！");
        return CommandResult::Refused(NotStarted::NoUnit);
    }
    CommandResult result;
    for (const protocol::Channel* ch : startedChannels) result.Started.push_back(ch->Number);
    return result;
}

CommandResult MainForm::SpdBtnDownLoadClick() {
    static constexpr OperatorCommand kCommand{.needsImage = true,
                                              .separator = true,
                                              .focus = true,
                                              .startLine = "编程器%d ：下载RAMCode数据......",
                                              .state = protocol::StateRamCode,
                                              .automatic = AutoFlag::Unchanged,
                                              .first = FirstPacket::RamCode};
    return RunOperatorCommand(kCommand, kRamCodeGaugeMax);
}

CommandResult MainForm::AutoSpdBtnClick() {
    static constexpr OperatorCommand kCommand{.needsImage = true,
                                              .separator = true,
                                              .focus = true,
                                              .startLine = "芯片%d ：芯片查空......",
                                              .state = protocol::StateBlankCheck,
                                              .automatic = AutoFlag::Set,
                                              .first = FirstPacket::BlankCheck};
    return RunOperatorCommand(kCommand, protocol::kStepGaugeMax);
}

CommandResult MainForm::SpdBtnBlankChkClick() {
    static constexpr OperatorCommand kCommand{.needsImage = false,
                                              .separator = false,
                                              .focus = false,
                                              .startLine = "芯片%d ：芯片查空......",
                                              .state = protocol::StateBlankCheck,
                                              .automatic = AutoFlag::Clear,
                                              .first = FirstPacket::BlankCheck};
    return RunOperatorCommand(kCommand, protocol::kStepGaugeMax);
}

CommandResult MainForm::SpdBtnEraseClick() {
    if (RefusedWhileLocked(LockedAction::Erase)) return CommandResult::Refused(NotStarted::Locked);
    static constexpr OperatorCommand kCommand{.needsImage = false,
                                              .separator = false,
                                              .focus = false,
                                              .startLine = "芯片%d ：芯片擦除......",
                                              .state = protocol::StateErase,
                                              .automatic = AutoFlag::Clear,
                                              .first = FirstPacket::Erase};
    return RunOperatorCommand(kCommand, GrowsWithFlash(kEraseGaugeBase, State.Image.FlashSizeKB));
}

CommandResult MainForm::SpdBtnProgClick() {
    static constexpr OperatorCommand kCommand{.needsImage = true,
                                              .separator = false,
                                              .focus = false,
                                              .startLine = "芯片%d ：开始芯片编程 ......",
                                              .state = protocol::StateProgram,
                                              .automatic = AutoFlag::Clear,
                                              .first = FirstPacket::Program};
    return RunOperatorCommand(kCommand, State.Image.FlashSizeKB);
}

CommandResult MainForm::SpdBtnVerifyClick() {
    static constexpr OperatorCommand kCommand{.needsImage = true,
                                              .separator = false,
                                              .focus = true,
                                              .startLine = "芯片%d ：开始数据校验......",
                                              .state = protocol::StateVerify,
                                              .automatic = AutoFlag::Clear,
                                              .first = FirstPacket::Verify};
    return RunOperatorCommand(kCommand, State.Image.FlashSizeKB);
}

CommandResult MainForm::ReadOptionByte1Click() {
    if (RefusedWhileLocked(LockedAction::OptionBytes)) return CommandResult::Refused(NotStarted::Locked);
    static constexpr OperatorCommand kCommand{.needsImage = false,
                                              .separator = false,
                                              .focus = false,
                                              .startLine = "芯片%d ：读Option Byte ......",
                                              .state = protocol::StateReadOption,
                                              .automatic = AutoFlag::Unchanged,
                                              .first = FirstPacket::ReadOption};
    return RunOperatorCommand(kCommand, protocol::kStepGaugeMax);
}

CommandResult MainForm::SpdBtnWrtOPBClick() {
    if (RefusedWhileLocked(LockedAction::Protection)) return CommandResult::Refused(NotStarted::Locked);
    static constexpr OperatorCommand kCommand{.needsImage = false,
                                              .separator = false,
                                              .focus = false,
                                              .startLine = "芯片%d ：设置芯片保护数据......",
                                              .state = protocol::StateWriteOption,
                                              .automatic = AutoFlag::Clear,
                                              .first = FirstPacket::WriteOption};
    return RunOperatorCommand(kCommand, protocol::kStepGaugeMax);
}

CommandResult MainForm::WriteOTPDataMemory1Click() {
    if (RefusedWhileLocked(LockedAction::OtpData)) return CommandResult::Refused(NotStarted::Locked);
    static constexpr OperatorCommand kCommand{.needsImage = true,
                                              .separator = false,
                                              .focus = false,
                                              .startLine = "芯片%d ：编程芯片OTP数据 ......",
                                              .state = protocol::StateWriteOtp,
                                              .automatic = AutoFlag::Clear,
                                              .first = FirstPacket::WriteOtp};
    return RunOperatorCommand(kCommand, kOtpGaugeMax);
}

// Restarts every online, idle unit; checks nothing else and starts no
// supervision: no answer is awaited.
CommandResult MainForm::RestProgrammer1Click() {
    Controls.Views.ViewPageCtrl.setActivePage(Controls.Views.ChipSett);
    CommandResult result;
    for (protocol::Channel& ch : channels_) {
        if (ch.Op.ChannelBusy || !ch.ChannelOnline) continue;
        AppendInfo("Reset Programmer " + ch.Number.Text() + ".");
        protocol::SendRestart(ch);
        result.Started.push_back(ch.Number);
    }
    if (!result.AnyStarted()) result.Why = NotStarted::NoUnit;
    return result;
}

}  // namespace app
