// Online serial numbers ("允许联机序列号"): the PC writes each channel's own
// number into that channel's chip. The number goes into a copy of the image
// made for the chip (its program blocks, header checksums and verify use
// it); the shared image and its checksums stay those of the loaded file.
// After each chip a channel finishes, only that channel's number moves on.
#include "app/MainForm.h"
#include "app/SerialTexts.h"
#include "image/Checksum.h"

namespace app {

bool MainForm::PcSerialAddressAccepted() {
    const uint32_t address = State.Config.SerialAddress;
    if (const auto error = image::SerialAddressError(State.Image, address)) {
        AppendInfo("Serial number refused: " + *error);
        env_.ui.showError(*error);
        return false;
    }
    AppendInfo("Serial number address " + image::Hex8(address) + " lands at " +
               image::Hex8(image::SerialLandingAddress(State.Image, address)));
    return true;
}

std::string MainForm::PrepareChipContent(protocol::Channel& ch, SerialUse use) {
    ch.ChipContent = {};
    std::optional<uint32_t> serial;
    if (use == SerialUse::Write) serial = ch.SerialStart;
    if (use == SerialUse::Verify) serial = ch.LastSerialWritten;
    if (!serial) return {};
    if (use == SerialUse::Write) NoteSeriesStart(ch);
    ch.ChipContent = image::MakeChipImage(State.Buffers, State.Image, *serial, State.Config.SerialAddress,
                                          Controls.SerialNumbers.SNOrderChk.checked());
    AppendInfo("芯片" + ch.Number.Text() + " ：" +
               (use == SerialUse::Write ? "Serial number " : "Verify serial number ") + SerialRecordText(*serial) +
               ", Main Flash ACC CheckSum = " + image::Hex8(ch.ChipContent.FlashSum));
    return SerialRecordText(*serial);
}

// A number typed into the edit (or one the channel never wrote) starts a
// new series, which clears the warning about the old ones: the collision
// warnings compare against series starts.
void MainForm::NoteSeriesStart(const protocol::Channel& ch) {
    SerialSeries& series = serialSeries_[ch.Number.Index()];
    if (series.Known && series.Next == ch.SerialStart) return;
    series = {true, ch.SerialStart, ch.SerialStart};
    Warnings.Clear(WarningSource::SerialNumbers);
}

void MainForm::AdvanceSerial(protocol::Channel& ch) {
    // Only a chip that got a number takes it.
    if (ch.ChipContent.Flash.empty() || !Controls.SerialNumbers.ChkBoxPCSN.checked() ||
        !Controls.SerialNumbers.CheckBoxSN.checked())
        return;
    const uint32_t written = ch.SerialStart;
    const uint32_t next = written + State.Config.SerialStep;
    ch.SerialStart = next;
    serialSeries_[ch.Number.Index()].Next = next;
    SerialEdit(ch.Number).setText(SerialText(next, Controls.SerialNumbers.ChkBoxSNDP.checked()));
    std::string warning;
    if (next < written || State.Config.SerialStep == 0) {
        warning = "channel " + ch.Number.Text() + "'s next serial number " + SerialRecordText(next) +
                  (State.Config.SerialStep == 0 ? " repeats (step 0)" : " wrapped past 0xFFFFFFFF");
    } else {
        for (const protocol::Channel& other : channels_) {
            const SerialSeries& series = serialSeries_[other.Number.Index()];
            if (other.Number == ch.Number || !series.Known) continue;
            if (written < series.First && next >= series.First) {
                warning = "channel " + ch.Number.Text() + "'s next serial number " + SerialRecordText(next) +
                          " reaches channel " + other.Number.Text() + "'s first number " +
                          SerialRecordText(series.First);
                break;
            }
        }
    }
    if (warning.empty()) return;
    AppendInfo("Warning: " + warning);
    Warnings.Set(WarningSource::SerialNumbers, warning);
}

}  // namespace app
