// The read-back commands of the "&Command" and "Else" menus and the replies
// of their operations: chip memory into the image, chip identifiers, memory
// at an address, option bytes and OTP data.
#include "app/LoadSummaryView.h"
#include "app/MainForm.h"
#include "app/ReadAddressForm.h"
#include "protocol/CommandSenders.h"
#include "protocol/OperationState.h"
#include "protocol/PacketCodes.h"
#include "readback/ReadBackTexts.h"
#include "readback/ReplySteps.h"

namespace app {

namespace {

constexpr const char* kChooseChipText = "请选择并确认芯片型号！";
constexpr const char* kConnectText = "请连接好设备！";
constexpr uint16_t kReadAddressGaugeMax = 500;
constexpr int kReadAddressGaugeAt = 250;
constexpr size_t kFileNamePanel = 2;

}  // namespace

namespace {

CommandResult Refuse(kit::Ui& ui, const char* text, NotStarted why) {
    ui.showInformation(text);
    return CommandResult::Refused(why);
}

}  // namespace

CommandResult MainForm::ReadChipMemory1Click() {
    Controls.Views.ViewPageCtrl.setActivePage(Controls.Views.ChipSett);
    if (!State.Image.ChipSelected) return Refuse(env_.ui, kChooseChipText, NotStarted::NoChip);
    protocol::Channel& ch = Channel(protocol::ChannelNumber(1));
    // A busy unit would take the read for its operation's answer.
    if (!ch.ChannelOnline || ch.Op.ChannelBusy) return Refuse(env_.ui, kConnectText, NotStarted::NoUnit);
    State.Image.FlashSizeKB = State.ReadBackSizeKB;
    // The chip is read into a buffer of its own: the image changes only
    // once every block has come.
    readBackFlash_.assign(image::kFlashImageSize, 0xFF);
    ch.Op.ChannelState = protocol::StateReadFlash;
    ch.Op.AutoSequence = false;
    AppendInfo(readback::ReadMemoryStartText(1));
    protocol::ArmChannel(ch, State, State.Image.FlashSizeKB, *this);
    protocol::EngineContext engine = Engine();
    protocol::SendReadStep(ch, engine);
    return {{ch.Number}};
}

CommandResult MainForm::ReadVA32xxChipID1Click() {
    Controls.Views.ViewPageCtrl.setActivePage(Controls.Views.ChipSett);
    if (!State.Image.ChipSelected) return Refuse(env_.ui, kChooseChipText, NotStarted::NoChip);
    protocol::EngineContext engine = Engine();
    CommandResult result;
    for (protocol::Channel& ch : channels_) {
        if (ch.Op.ChannelBusy || !ch.ChannelOnline) continue;
        result.Started.push_back(ch.Number);
        ch.Op.ChannelState = protocol::StateReadChipId;
        ch.Op.TimeoutTicks = protocol::kArmTimeoutTicks;
        AppendInfo(readback::ReadChipIdStartText(ch.Number.Value()));
        protocol::ArmChannel(ch, State, State.Image.FlashSizeKB, *this);
        protocol::SendChipOperation(ch, engine, protocol::CmdChipOperation, protocol::SubReadChipId);
    }
    if (!result.AnyStarted()) return Refuse(env_.ui, kConnectText, NotStarted::NoUnit);
    return result;
}

// Reading at an address talks to channel 1 alone. A unit that is not there
// or is busy with another operation would take the read for that
// operation's answer: such a channel is refused before the dialog.
CommandResult MainForm::ReadAddress1Click() {
    protocol::Channel& ch = Channel(protocol::ChannelNumber(1));
    if (!ch.ChannelOnline || ch.Op.ChannelBusy) return Refuse(env_.ui, kConnectText, NotStarted::NoUnit);
    {
        TSetAddressForm SetAddressForm(ReadBack);
        SetAddressForm.FormShow();
        env_.ui.runModal(SetAddressForm);  // OK or the close box: the stored range decides
    }
    if (ReadBack.ReadBackLength == 0) return CommandResult::Refused(NotStarted::Cancelled);  // never confirmed
    ch.Op.ChannelState = protocol::StateReadAddress;
    protocol::ArmChannel(ch, State, kReadAddressGaugeMax, *this);
    protocol::ShowProgress(ch, *this, kReadAddressGaugeAt);
    protocol::EngineContext engine = Engine();
    protocol::SendReadAddress(ch, engine, ReadBack.ReadBackAddress, ReadBack.ReadBackLength);
    return {{ch.Number}};
}

CommandResult MainForm::ReadOTPMemory1Click() {
    if (!State.Image.ChipSelected) return Refuse(env_.ui, kChooseChipText, NotStarted::NoChip);
    protocol::Channel& ch = Channel(protocol::ChannelNumber(1));
    if (!ch.ChannelOnline || ch.Op.ChannelBusy) return Refuse(env_.ui, kConnectText, NotStarted::NoUnit);
    ch.Op.ChannelState = protocol::StateReadOtp;
    ch.Op.AutoSequence = false;
    AppendInfo(readback::ReadOtpStartText(1));
    protocol::ArmChannel(ch, State, State.Image.FlashSizeKB, *this);
    protocol::EngineContext engine = Engine();
    protocol::SendChipOperation(ch, engine, protocol::CmdReadDataBlock, ch.Op.BlockCounter);
    return {{ch.Number}};
}

// A completed "Read Chip Memory": the image becomes the chip's content and
// says so everywhere the job is named (product text, file panel, records,
// project files, the configuration block of a download).
void MainForm::AdoptReadBack(const protocol::Channel& ch) {
    image::ImageState& image = State.Image;
    State.Buffers.Flash.swap(readBackFlash_);
    readBackFlash_ = {};
    const std::string name = "Chip " + ch.Number.Text() + " read-back";
    Controls.Log.ProductEdit.setText(name);
    jobName_ = name;
    Controls.Status.StatusBar1.setPanelText(kFileNamePanel, name);
    image.ImageLoaded = true;
    image.FileLoaded = false;
    image.LoadStart = image.FlashStart;
    image.LoadEnd = image.FlashEnd;
    FlashGrid.ShowFlashImage(State.Buffers, image, image.FileStart, image.FileEnd);
    ShowImageSummary(State.Buffers, image, image.FileStart, image.FileEnd, Log(), Controls.Status.StatusBar1);
    const std::string warning = "image read from chip " + ch.Number.Text();
    AppendInfo("The image now holds chip " + ch.Number.Text() + "'s content (\"" + name +
               "\"), not the file loaded before");
    Warnings.Clear(WarningSource::ImageOutsideChip);
    Warnings.Set(WarningSource::ImageFromChip, warning);
    NoteUnitsJob();
}

// A read that ended without every block (a failure or a silent unit)
// leaves the image as it was.
void MainForm::ReadBackEnded(const protocol::Channel& ch, const protocol::OperationEnd& end) {
    if (end.State != protocol::StateReadFlash || readBackFlash_.empty()) return;
    readBackFlash_ = {};
    AppendInfo("芯片" + ch.Number.Text() + " ：read-back incomplete, the image is unchanged");
}

void MainForm::ReadBackReply(protocol::Channel& ch, uint8_t code) {
    const readback::Reply reply{code, {ch.Link.PacketBuffer.get(), protocol::kPacketBufferSize}, ch.Link.ReplyLength};
    const int n = ch.Number.Value();
    const uint8_t state = ch.Op.ChannelState;
    readback::StepOutcome outcome;
    switch (state) {
        case protocol::StateReadFlash:
            if (readBackFlash_.size() != image::kFlashImageSize) return;  // not a read this program started
            outcome = readback::FlashBlockStep(reply, readBackFlash_, ch.Op.BlockCounter, ch.Op.BlockTotal);
            if (outcome.Next != readback::StepOutcome::Kind::Fail)
                protocol::ShowProgress(ch, *this, ch.Op.BlockCounter + 1);
            break;
        case protocol::StateReadChipId: outcome = readback::ChipIdStep(reply, n); break;
        case protocol::StateReadAddress:
            outcome = readback::AddressDumpStep(reply, ReadBack.ReadBackAddress, ReadBack.ReadBackLength);
            break;
        case protocol::StateReadOption: outcome = readback::OptionByteStep(code); break;
        case protocol::StateReadOtp: outcome = readback::OtpReadStep(reply, State.Buffers.Data, n); break;
        default: return;
    }

    protocol::EngineContext engine = Engine();
    switch (outcome.Next) {
        case readback::StepOutcome::Kind::Fail: return protocol::FailOperation(ch, engine, outcome.Code);
        case readback::StepOutcome::Kind::ReadNext: protocol::SendReadStep(ch, engine); return;
        case readback::StepOutcome::Kind::Succeed: break;
    }
    if (!outcome.LogLine.empty()) AppendInfo(outcome.LogLine);
    for (const std::string& line : outcome.PlainLines) AppendPlain(line);
    if (state == protocol::StateReadChipId)
        ChipIds[ch.Number.Index()] = readback::ChipIdText(reply.Data().first(readback::kChipIdBytes));
    if (state == protocol::StateReadFlash) AdoptReadBack(ch);
    if (state == protocol::StateReadOtp)
        DataGrid.ShowOtpData(Controls.Views.TabSheetEEP, State.Buffers, State.Image, Log());
    // The end comes last: its listeners see the image, identifier or data read.
    protocol::EndOperation(ch, *this, uint8_t{0});
}

}  // namespace app
