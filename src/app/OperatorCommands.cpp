// The commands that start operations on the units: the production commands
// of the button bar and the "&Command" menu, the read-back commands and the
// firmware upgrade. Each row checks its preconditions in its order and
// starts the same operation on every channel it takes, which then runs on
// its own, driven by its unit's replies.
#include "app/OperatorCommands.h"

#include <array>
#include <stdexcept>

#include "firmware/FirmwareUpgrade.h"
#include "protocol/CommandSenders.h"
#include "protocol/OperationState.h"
#include "protocol/PacketCodes.h"
#include "readback/ReadBackTexts.h"

namespace app {

namespace {

constexpr const char* kSeparatorLine = "...........................................";
constexpr const char* kChooseChipText = "请选择并确认芯片型号！";
constexpr const char* kLoadImageText = "请加载目标文件！";
constexpr const char* kConnectText = "请连接好设备！";

constexpr uint16_t kRamCodeGaugeMax = 300;
constexpr uint16_t kOtpGaugeMax = 4;
constexpr uint16_t kEraseGaugeBase = 900;
constexpr uint16_t kReadAddressGaugeMax = 500;
constexpr int kReadAddressGaugeAt = 250;

// The erase command's time-out and gauge grow with the Flash: one more tick,
// and one more gauge step, for every 5 KB.
uint16_t GrowsWithFlash(uint16_t base, uint16_t flashSizeKB) { return static_cast<uint16_t>(flashSizeKB / 5 + base); }

std::string StartLine(const char* format, int n) {
    std::string line = format;
    line.replace(line.find("%d"), 2, std::to_string(n));
    return line;
}

}  // namespace

// A command's preconditions, checked in the order the row lists them.
enum class Check : uint8_t {
    Chip,          // a chip chosen
    Image,         // an image loaded
    Settings,      // the settings collected (and the serial address accepted)
    FirstUnit,     // channel 1's unit online and idle
    Dialog,        // the command's dialog accepted
    FirmwareFile,  // the firmware file there and valid
};
// The channels a command takes.
enum class Scope : uint8_t {
    IdleUnits,     // every online, idle channel
    FirstChannel,  // channel 1 (its unit checked by Check::FirstUnit)
    OnlineUnits,   // every online channel, busy or not (the upgrade takes it over)
};
enum class AutoFlag : uint8_t { Unchanged, Set, Clear };
enum class FirstPacket : uint8_t {
    RamCode,
    BlankCheck,
    Erase,
    Program,
    Verify,
    ReadOption,
    WriteOption,
    WriteOtp,
    ReadFlash,
    ReadChipId,
    ReadAddress,
    ReadOtp,
    Restart,          // the restart alone: nothing is armed or awaited
    FirmwareUpgrade,  // the upgrade's own start
};
enum class Gauge : uint8_t { StepMax, RamCode, Otp, Erase, FlashKB, ReadAddress };

struct CommandRow {
    CommandId id;
    std::array<Check, 3> checks;
    uint8_t checkCount;
    Scope scope;
    bool separator;     // a separator line first
    bool showSettings;  // the chip-settings page comes to the front
    bool focus;         // the keyboard focus to the button bar
    bool production;    // a chip operation: its content prepared, its record started
    bool boxWithoutUnit;
    std::string (*startLine)(int channel);  // null: no line
    uint8_t state;
    AutoFlag automatic;
    FirstPacket first;
    Gauge gauge;
};

namespace {

using enum Check;
using protocol::ChannelNumber;

constexpr std::array<Check, 3> kNone{};

// clang-format off
constexpr std::array kRows{
    CommandRow{CommandId::Download, {Chip, Image, Settings}, 3, Scope::IdleUnits, true, true, true, true, true,
               [](int n) { return StartLine("编程器%d ：下载RAMCode数据......", n); },
               protocol::StateRamCode, AutoFlag::Unchanged, FirstPacket::RamCode, Gauge::RamCode},
    CommandRow{CommandId::AutoProgram, {Chip, Image, Settings}, 3, Scope::IdleUnits, true, true, true, true, true,
               [](int n) { return StartLine("芯片%d ：芯片查空......", n); },
               protocol::StateBlankCheck, AutoFlag::Set, FirstPacket::BlankCheck, Gauge::StepMax},
    CommandRow{CommandId::BlankCheck, {Chip, Settings}, 2, Scope::IdleUnits, false, true, false, true, true,
               [](int n) { return StartLine("芯片%d ：芯片查空......", n); },
               protocol::StateBlankCheck, AutoFlag::Clear, FirstPacket::BlankCheck, Gauge::StepMax},
    CommandRow{CommandId::Erase, {Chip, Settings}, 2, Scope::IdleUnits, false, true, false, true, true,
               [](int n) { return StartLine("芯片%d ：芯片擦除......", n); },
               protocol::StateErase, AutoFlag::Clear, FirstPacket::Erase, Gauge::Erase},
    CommandRow{CommandId::Program, {Chip, Image, Settings}, 3, Scope::IdleUnits, false, true, false, true, true,
               [](int n) { return StartLine("芯片%d ：开始芯片编程 ......", n); },
               protocol::StateProgram, AutoFlag::Clear, FirstPacket::Program, Gauge::FlashKB},
    CommandRow{CommandId::Verify, {Chip, Image, Settings}, 3, Scope::IdleUnits, false, true, true, true, true,
               [](int n) { return StartLine("芯片%d ：开始数据校验......", n); },
               protocol::StateVerify, AutoFlag::Clear, FirstPacket::Verify, Gauge::FlashKB},
    CommandRow{CommandId::ReadOptionBytes, {Chip, Settings}, 2, Scope::IdleUnits, false, true, false, true, true,
               [](int n) { return StartLine("芯片%d ：读Option Byte ......", n); },
               protocol::StateReadOption, AutoFlag::Unchanged, FirstPacket::ReadOption, Gauge::StepMax},
    CommandRow{CommandId::WriteOptionBytes, {Chip, Settings}, 2, Scope::IdleUnits, false, true, false, true, true,
               [](int n) { return StartLine("芯片%d ：设置芯片保护数据......", n); },
               protocol::StateWriteOption, AutoFlag::Clear, FirstPacket::WriteOption, Gauge::StepMax},
    CommandRow{CommandId::WriteOtp, {Chip, Image, Settings}, 3, Scope::IdleUnits, false, true, false, true, true,
               [](int n) { return StartLine("芯片%d ：编程芯片OTP数据 ......", n); },
               protocol::StateWriteOtp, AutoFlag::Clear, FirstPacket::WriteOtp, Gauge::Otp},
    // Restarts every online, idle unit; checks nothing else and starts no
    // supervision: no answer is awaited.
    CommandRow{CommandId::RestartUnits, kNone, 0, Scope::IdleUnits, false, true, false, false, false,
               [](int n) { return "Reset Programmer " + std::to_string(n) + "."; },
               0, AutoFlag::Unchanged, FirstPacket::Restart, Gauge::StepMax},
    // Read-back: a busy unit would take the read for its operation's answer.
    CommandRow{CommandId::ReadChipMemory, {Chip, FirstUnit}, 2, Scope::FirstChannel, false, true, false, false, true,
               readback::ReadMemoryStartText,
               protocol::StateReadFlash, AutoFlag::Clear, FirstPacket::ReadFlash, Gauge::FlashKB},
    CommandRow{CommandId::ReadChipId, {Chip}, 1, Scope::IdleUnits, false, true, false, false, true,
               readback::ReadChipIdStartText,
               protocol::StateReadChipId, AutoFlag::Unchanged, FirstPacket::ReadChipId, Gauge::FlashKB},
    // Reading at an address talks to channel 1 alone, refused before the dialog.
    CommandRow{CommandId::ReadAddress, {FirstUnit, Dialog}, 2, Scope::FirstChannel, false, false, false, false, true,
               nullptr,
               protocol::StateReadAddress, AutoFlag::Unchanged, FirstPacket::ReadAddress, Gauge::ReadAddress},
    CommandRow{CommandId::ReadOtp, {Chip, FirstUnit}, 2, Scope::FirstChannel, false, false, false, false, true,
               readback::ReadOtpStartText,
               protocol::StateReadOtp, AutoFlag::Clear, FirstPacket::ReadOtp, Gauge::FlashKB},
    // Takes every online unit over, whatever it was doing.
    CommandRow{CommandId::FirmwareUpgrade, {FirmwareFile}, 1, Scope::OnlineUnits, false, false, false, false, false,
               nullptr,
               protocol::StateFirmwareUpgrade, AutoFlag::Unchanged, FirstPacket::FirmwareUpgrade, Gauge::StepMax},
};
// clang-format on

const CommandRow& RowOf(CommandId id) {
    for (const CommandRow& row : kRows)
        if (row.id == id) return row;
    throw std::logic_error("a command without a row");
}

uint16_t GaugeMax(Gauge gauge, const protocol::SharedState& state) {
    switch (gauge) {
        case Gauge::StepMax: return protocol::kStepGaugeMax;
        case Gauge::RamCode: return kRamCodeGaugeMax;
        case Gauge::Otp: return kOtpGaugeMax;
        case Gauge::Erase: return GrowsWithFlash(kEraseGaugeBase, state.Image.FlashSizeKB);
        case Gauge::FlashKB: return state.Image.FlashSizeKB;
        case Gauge::ReadAddress: return kReadAddressGaugeMax;
    }
    return protocol::kStepGaugeMax;
}

SerialUse SerialUseOf(const CommandRow& row) {
    if (row.first == FirstPacket::Program || row.automatic == AutoFlag::Set) return SerialUse::Write;
    if (row.first == FirstPacket::Verify) return SerialUse::Verify;
    return SerialUse::None;
}

}  // namespace

CommandResult CommandTable::Refuse(const char* text, NotStarted why) {
    p_.ui.showInformation(text);
    return CommandResult::Refused(why);
}

// The row's preconditions in its order; a refusal as the result.
std::optional<CommandResult> CommandTable::Checked(const CommandRow& row, SerialUse& serials) {
    const protocol::Channel& first = p_.channels[ChannelNumber(1)];
    for (uint8_t i = 0; i < row.checkCount; ++i) {
        switch (row.checks[i]) {
            case Check::Chip:
                if (!p_.state.Image.ChipSelected) return Refuse(kChooseChipText, NotStarted::NoChip);
                break;
            case Check::Image:
                if (!p_.state.Image.ImageLoaded) return Refuse(kLoadImageText, NotStarted::NoImage);
                break;
            case Check::Settings:
                p_.steps.CollectSettings(row.first == FirstPacket::RamCode);
                if (p_.onlineSerials.checked()) serials = SerialUseOf(row);
                if (serials == SerialUse::Write && !p_.steps.SerialsAdmitted())
                    return CommandResult::Refused(NotStarted::SettingsRefused);
                if (row.first != FirstPacket::RamCode) p_.steps.NoteUnitsJob();  // the settings just collected
                break;
            case Check::FirstUnit:
                if (!first.ChannelOnline || first.Op.ChannelBusy) return Refuse(kConnectText, NotStarted::NoUnit);
                break;
            case Check::Dialog:
                if (!p_.steps.ChooseReadRange()) return CommandResult::Refused(NotStarted::Cancelled);
                break;
            case Check::FirmwareFile:
                if (const auto why = p_.steps.FirmwareFileRefusal()) return CommandResult::Refused(*why);
                break;
        }
    }
    return std::nullopt;
}

std::vector<protocol::Channel*> CommandTable::Select(const CommandRow& row) {
    std::vector<protocol::Channel*> taken;
    switch (row.scope) {
        case Scope::IdleUnits:
            for (protocol::Channel& ch : p_.channels)
                if (ch.ChannelOnline && !ch.Op.ChannelBusy) taken.push_back(&ch);
            break;
        case Scope::FirstChannel: taken.push_back(&p_.channels[ChannelNumber(1)]); break;
        case Scope::OnlineUnits:
            for (protocol::Channel& ch : p_.channels) {
                ch.Link.RxCount = 0;  // whatever came before is no answer to the upgrade
                if (ch.ChannelOnline) taken.push_back(&ch);
            }
            break;
    }
    return taken;
}

void CommandTable::StartOn(const CommandRow& row, protocol::Channel& ch, SerialUse serials,
                           protocol::EngineContext& engine) {
    using namespace protocol;
    if (row.first == FirstPacket::FirmwareUpgrade) return p_.steps.StartFirmwareUpgrade(ch.Number);
    if (row.first == FirstPacket::Restart) {
        p_.log.Info(row.startLine(ch.Number.Value()));
        SendRestart(ch);
        return;
    }
    ch.Op.ChannelState = row.state;
    if (row.automatic != AutoFlag::Unchanged) ch.Op.AutoSequence = row.automatic == AutoFlag::Set;
    if (row.startLine) p_.log.Info(row.startLine(ch.Number.Value()));
    const std::string serial = row.production ? p_.steps.PrepareChipContent(ch, serials) : std::string();
    ArmChannel(ch, p_.state, GaugeMax(row.gauge, p_.state), p_.events);
    if (row.first == FirstPacket::ReadAddress) ShowProgress(ch, p_.events, kReadAddressGaugeAt);
    if (row.production) p_.records.Started(ch.Number, p_.clock.ElapsedMs(), serial);
    switch (row.first) {
        case FirstPacket::RamCode: SendRamCode(ch, engine); break;
        case FirstPacket::BlankCheck: SendChipOperation(ch, engine, CmdChipOperation, SubBlankCheck); break;
        case FirstPacket::Erase:
            SendChipOperation(ch, engine, CmdChipOperation, SubErase);
            ch.Op.TimeoutTicks = GrowsWithFlash(kArmTimeoutTicks, p_.state.Image.FlashSizeKB);
            break;
        case FirstPacket::Program: SendProgramStep(ch, engine); break;
        case FirstPacket::Verify:
        case FirstPacket::ReadFlash: SendReadStep(ch, engine); break;
        case FirstPacket::ReadOption: SendChipOperation(ch, engine, CmdChipOperation, SubReadOption); break;
        case FirstPacket::WriteOption: SendWriteOption(ch, engine); break;
        case FirstPacket::WriteOtp: SendWriteDataMemory(ch, engine); break;
        case FirstPacket::ReadChipId: SendChipOperation(ch, engine, CmdChipOperation, SubReadChipId); break;
        case FirstPacket::ReadAddress:
            SendReadAddress(ch, engine, p_.steps.ReadAddress(), p_.steps.ReadLength());
            break;
        case FirstPacket::ReadOtp: SendChipOperation(ch, engine, CmdReadDataBlock, ch.Op.BlockCounter); break;
        case FirstPacket::Restart:
        case FirstPacket::FirmwareUpgrade: break;  // above
    }
}

CommandResult CommandTable::Run(CommandId id) {
    const CommandRow& row = RowOf(id);
    for (const CommandPrecondition& precondition : preconditions_)
        if (precondition)
            if (const auto why = precondition(id)) return CommandResult::Refused(*why);
    if (row.separator) p_.log.Plain(kSeparatorLine);
    if (row.showSettings) p_.views.ViewPageCtrl.setActivePage(p_.views.ChipSett);
    if (row.focus) p_.steps.FocusButtons();
    SerialUse serials = SerialUse::None;
    if (auto refused = Checked(row, serials)) return std::move(*refused);

    if (row.first == FirstPacket::ReadFlash) {
        p_.state.Image.FlashSizeKB = p_.state.ReadBackSizeKB;
        p_.steps.PrepareReadBack();
    }
    protocol::EngineContext engine = p_.steps.Engine();
    std::vector<protocol::Channel*> taken = Select(row);
    if (row.production && serials == SerialUse::Write && !taken.empty()) {
        taken = p_.steps.SerialsPrepared(taken);
        if (taken.empty()) return CommandResult::Refused(NotStarted::SettingsRefused);
    }
    for (protocol::Channel* ch : taken) StartOn(row, *ch, serials, engine);
    if (row.first == FirstPacket::RamCode) p_.steps.DownloadStarting(taken);
    if (taken.empty()) {
        if (row.boxWithoutUnit) p_.ui.showInformation(kConnectText);
        return CommandResult::Refused(NotStarted::NoUnit);
    }
    CommandResult result;
    for (const protocol::Channel* ch : taken) result.Started.push_back(ch->Number);
    return result;
}

}  // namespace app
