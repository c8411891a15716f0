// The jobs the units hold: what a download gave each unit, kept across
// processes in the program folder's units-job.txt, and the warning when the
// loaded job is not what the online units program by themselves.
#include <utility>

#include "app/MainForm.h"
#include "image/Checksum.h"
#include "kit/IntText.h"

namespace app {

namespace {

std::string HeldJobDifference(const UnitJob& held, const UnitJob& loaded) {
    std::string what;
    if (held.Chip != loaded.Chip) what = "chip " + held.Chip;
    if (held.ImageFile != loaded.ImageFile || held.FlashCrc != loaded.FlashCrc || held.FlashSum != loaded.FlashSum) {
        if (!what.empty()) what += ", ";
        what += "image " + held.ImageFile + " CRC " + image::Hex4(held.FlashCrc);
    }
    return what.empty() ? "other settings" : what;
}

}  // namespace

void MainForm::LoadUnitJobsAtStartup() {
    if (const auto problem = UnitJobs.Load()) AppendInfo(*problem);
}

std::optional<UnitJob> MainForm::LoadedJob() {
    if (!State.Image.ChipSelected || !State.Image.ImageLoaded) return std::nullopt;
    // What a download would send: the option sums, then the settings
    // collected, on copies of the configuration and the option bytes.
    protocol::ConfigState config = State.Config;
    std::vector<uint8_t> option = State.Buffers.Option;
    const protocol::OptionSums sums = protocol::ComputeOptionSum(State.Buffers);
    config.OptionSum = sums.Sum;
    config.OptionSumInv = sums.Inverse;
    try {
        CollectSettings(config, option.data(), false);
    } catch (const kit::ConvertError&) {
        return std::nullopt;  // the download itself would stop at that setting
    }
    // The records read the option bytes from the buffers: the copy stands in for a moment.
    std::swap(State.Buffers.Option, option);
    const uint16_t configSum =
        protocol::JobConfigChecksum({config, State.Image, State.Buffers, {State.ChipName, State.ImageName}});
    std::swap(State.Buffers.Option, option);
    return UnitJob{State.ChipName, State.ImageName, State.Image.FlashCrc, State.Image.FlashSum, configSum, jobName_};
}

std::optional<UnitJob> MainForm::JobHeldBy(const protocol::Channel& channel) const {
    if (channel.PortName.empty() || channel.UnitText.empty()) return std::nullopt;
    return UnitJobs.Find(channel.PortName, channel.UnitText);
}

std::optional<std::string> MainForm::UnitsJobMismatch() {
    const std::optional<UnitJob> loaded = LoadedJob();
    if (!loaded) return std::nullopt;
    std::string differing;
    for (const protocol::Channel& ch : channels_) {
        if (!ch.ChannelOnline) continue;
        const std::optional<UnitJob> held = JobHeldBy(ch);
        if (!held || held->SameContent(*loaded)) continue;
        if (!differing.empty()) differing += "; ";
        differing += "channel " + ch.Number.Text() + ": " + HeldJobDifference(*held, *loaded);
    }
    if (differing.empty()) return std::nullopt;
    return "The units hold another job than the loaded one (" + differing +
           "): the chips they program by themselves get that job until the next download.";
}

void MainForm::NoteUnitsJob() {
    std::optional<std::string> warning = UnitsJobMismatch();
    if (warning == jobWarning_) return;
    if (warning)
        AppendInfo(*warning);
    else
        AppendInfo("The online units hold the loaded job.");
    Warnings.Set(WarningSource::UnitsHoldOtherJob, warning.value_or(""));
    jobWarning_ = std::move(warning);
}

void MainForm::DownloadStarting(const std::vector<protocol::Channel*>& channels) {
    const std::optional<UnitJob> job = LoadedJob();
    std::vector<std::pair<std::string, std::string>> units;
    const protocol::ConfigState& c = State.Config;
    const std::string series = SerialExtras.Series.empty() ? jobName_ : SerialExtras.Series;
    for (protocol::Channel* ch : channels) {
        std::optional<UnitJob> held = job;
        // The numbering the block gives this unit: its chips' numbers are known from its count.
        if (held && c.SerialOn == protocol::kSettingOn && c.SerialStep != 0)
            if (const auto own = protocol::UnitSerialNumbering(c.SerialFirst, c.SerialStep, ch->Number.Value())) {
                held->SerialFirst = own->Start;
                held->SerialStep = own->Step;
                held->Series = series;
            }
        downloading_[ch->Number.Index()] = held;
        units.emplace_back(ch->PortName, ch->UnitText);
    }
    // Until its download has ended well, what a unit holds is not known.
    if (const auto error = UnitJobs.Forget(units)) AppendInfo(*error);
}

void MainForm::DownloadEnded(const protocol::Channel& channel, bool succeeded) {
    const std::optional<UnitJob> job = std::exchange(downloading_[channel.Number.Index()], std::nullopt);
    if (succeeded && job && !channel.PortName.empty() && !channel.UnitText.empty())
        if (const auto error = UnitJobs.Set(channel.PortName, channel.UnitText, *job)) AppendInfo(*error);
    NoteUnitsJob();
}

}  // namespace app
