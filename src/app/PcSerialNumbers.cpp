// Online serial numbers ("允许联机序列号"): the PC writes a value from the
// station's ledger into every chip it programs. The job's scheme is
// admitted in the ledger when a command starts; each chip then takes the
// value the ledger set aside for its channel. The value goes into a copy
// of the image made for the chip (its program blocks, header checksums and
// verify use it); the shared image and its checksums stay those of the
// loaded file.
#include "app/MainForm.h"
#include <algorithm>

#include "image/Checksum.h"

namespace app {

namespace {

void Refuse(MainForm& form, kit::Ui& ui, const std::string& why) {
    form.AppendInfo("Serial numbers refused: " + why);
    ui.showError(why);
}

}  // namespace

bool MainForm::PcSerialsAdmitted() {
    ledger::Scheme scheme = CurrentScheme();
    if (scheme.Series.empty()) scheme.Series = JobName().empty() ? std::string("serials") : JobName();
    if (scheme.ListFile.empty()) {
        if (const auto error = ledger::SchemeError(scheme)) {
            Refuse(*this, env_.ui, *error);
            return false;
        }
    }
    const uint32_t address = State.Config.SerialAddress;
    if (const auto error = image::SerialAddressError(State.Image, address)) {
        Refuse(*this, env_.ui, *error);
        return false;
    }
    SerialSupply::Answer answer = Serials.Admit(scheme, SerialForce);
    if (!answer.Ok && answer.NeedsForce && env_.ui.askYesNo(answer.Message + "\n\nUse this series all the same?")) {
        AppendInfo("Serial numbers: taken as confirmed: " + answer.Message);
        answer = Serials.Admit(scheme, true);
    }
    if (!answer.Ok) {
        Refuse(*this, env_.ui,
               answer.Message + (answer.NeedsForce ? " (confirm it in the window, or give --serial-force)" : ""));
        return false;
    }
    Warnings.Clear(WarningSource::SerialNumbers);
    AppendInfo(answer.Message.empty() ? Serials.SeriesLine() : answer.Message);
    AppendInfo("Serial number address " + image::Hex8(address) + " lands at " +
               image::Hex8(image::SerialLandingAddress(State.Image, address)));
    return true;
}

std::vector<protocol::Channel*> MainForm::PcSerialsPrepared(const std::vector<protocol::Channel*>& channels) {
    std::vector<protocol::ChannelNumber> numbers;
    for (const protocol::Channel* ch : channels) numbers.push_back(ch->Number);
    std::string error;
    const std::vector<protocol::ChannelNumber> got = Serials.Prepare(numbers, error);
    // A list's values may be longer than a number: each must land wholly
    // inside the chip's Flash too (the values stay set aside meanwhile).
    for (const protocol::ChannelNumber n : got)
        if (const ledger::Value* value = Serials.SetAside(n))
            if (const auto wrong =
                    image::SerialAddressError(State.Image, State.Config.SerialAddress, value->Bytes.size())) {
                Refuse(*this, env_.ui, *wrong + " (" + std::to_string(value->Bytes.size()) + " bytes a value)");
                return {};
            }
    std::vector<protocol::Channel*> prepared;
    for (protocol::Channel* ch : channels) {
        if (std::find(got.begin(), got.end(), ch->Number) != got.end())
            prepared.push_back(ch);
        else
            AppendInfo("芯片" + ch->Number.Text() + " ：no serial number: " + error);
    }
    if (!error.empty()) Warnings.Set(WarningSource::SerialNumbers, "Serial numbers: " + error);
    if (prepared.empty()) env_.ui.showError(error);
    return prepared;
}

std::string MainForm::PrepareChipContent(protocol::Channel& ch, SerialUse use) {
    ch.ChipContent = {};
    std::optional<image::SerialValue> value;
    if (use == SerialUse::Write) {
        if (std::optional<ledger::Value> taken = Serials.Take(ch.Number)) {
            value = image::SerialValue{taken->Bytes, taken->Text()};
            ChipRecords.Took(ch.Number, std::move(*taken));
        }
    }
    if (use == SerialUse::Verify) value = ch.LastSerialWritten;
    if (!value) return {};
    ch.ChipContent = image::MakeChipImage(State.Buffers, State.Image, *value, State.Config.SerialAddress);
    AppendInfo("芯片" + ch.Number.Text() + " ：" +
               (use == SerialUse::Write ? "Serial number " : "Verify serial number ") + value->Text +
               ", Main Flash ACC CheckSum = " + image::Hex8(ch.ChipContent.FlashSum));
    return value->Text;
}

}  // namespace app
