// The replies of the read-back operations (their commands are rows of the
// command table, OperatorCommands.cpp): chip memory into the image, chip
// identifiers, memory at an address, option bytes and OTP data.
#include "app/LoadSummaryView.h"
#include "app/MainForm.h"
#include "protocol/CommandSenders.h"
#include "protocol/OperationState.h"
#include "protocol/PacketCodes.h"
#include "readback/ReadBackTexts.h"
#include "readback/ReplySteps.h"

namespace app {

namespace {

constexpr size_t kFileNamePanel = 2;

}  // namespace

// A completed "Read Chip Memory": the image becomes the chip's content and
// says so everywhere the job is named (product text, file panel, records,
// project files, the configuration block of a download).
void MainForm::AdoptReadBack(const protocol::Channel& ch) {
    image::ImageState& image = State.Image;
    State.Buffers.Flash.swap(readBackFlash_);
    readBackFlash_ = {};
    const std::string name = "Chip " + ch.Number.Text() + " read-back";
    SetImageName(name);
    SetJobName(name);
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
