// Saving the whole set-up as a project file and loading one back. The file
// is read and checked whole before anything is applied, so a refused file
// leaves the state, the buffers and the controls as they were; a save
// replaces the target only once the new file is complete.
#include "app/ProjectCommands.h"

#include <array>
#include <cstdio>
#include <filesystem>

#include "app/LoadSummaryView.h"
#include "chips/ChipSettings.h"
#include "image/ProjectFile.h"
#include "image/ProjectImage.h"
#include "image/ProjectTexts.h"
#include "ledger/SchemeFile.h"

namespace app {

namespace {

using namespace protocol;  // the flag constants of Configp_.state.h

constexpr const char* kNoChipSelected = "未选择芯片型号！";
constexpr const char* kNoImageLoaded = "未加载目标文件！";
// Index of the status bar panel that shows the product text after a load.
constexpr size_t kProductPanel = 2;
// Shown in the address edit in place of the stored serial address when serial numbering is off.
constexpr uint32_t kSerialAddressShownWhenOff = 0x0000FFF0;

// Unsigned decimal text; 16 bytes hold the longest value, 4294967295, with its terminator.
std::string DecimalText(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return text;
}

// Always eight lowercase hex digits after "0x", so 255 gives "0x000000ff" (ten characters, well
// within the buffer).
std::string HexText(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%.8x", value);
    return text;
}

// The display flag's decimal bit chooses the form, so the same start reads "16" or "0x00000010".
std::string SerialStartText(uint32_t value, bool decimal) { return decimal ? DecimalText(value) : HexText(value); }

}  // namespace

// Both checks come before the dialog, so no file name is asked for a job that could not be saved;
// they give information boxes, not errors. Cancelling the dialog saves nothing, and the save's
// result is not used here.
void ProjectCommands::SavetoProjectFile1Click() {
    if (!p_.state.Image.ChipSelected) {
        p_.ui.showInformation(kNoChipSelected);
        return;
    }
    if (!p_.state.Image.ImageLoaded) {
        p_.ui.showInformation(kNoImageLoaded);
        return;
    }
    kit::FileDialogRequest request;
    request.title = image::kSaveDialogPrjTitle;
    request.filter = image::kSaveDialogPrjFilter;
    request.defaultExt = image::kProjectDefaultExt;
    const kit::FileDialogResult answer = p_.ui.saveFile(request);
    if (!answer.accepted) return;
    SaveProjectFile(answer.path);
}

// The locked and busy checks run before the dialog opens; LoadProjectFile reports its own outcome,
// so its code is dropped here.
void ProjectCommands::SpdBtnLdPrjClick() {
    if (p_.steps.RefusedWhileLocked(LockedAction::ProjectFile)) return;
    if (p_.steps.RefusedWhileBusy()) return;
    kit::FileDialogRequest request;
    request.title = image::kOpenDialogPrjTitle;
    request.filter = image::kOpenDialogPrjFilter;
    request.defaultExt = image::kProjectDefaultExt;
    const kit::FileDialogResult answer = p_.ui.openFile(request);
    if (!answer.accepted) return;
    LoadProjectFile(answer.path);
}

// Returns true only when the project file and its scheme file were both written. The controls are
// read into the state first, then the scheme is checked, then the file is built and written.
bool ProjectCommands::SaveProjectFile(const std::string& path) {
    // Both boxes checked gives kSerialDisplayDecimal | kSerialDisplayBigEndian; neither gives 0.
    p_.serialDisplayFlags =
        static_cast<uint8_t>((p_.serialNumbers.ChkBoxSNDP.checked() ? image::kSerialDisplayDecimal : 0) |
                             (p_.serialNumbers.SNOrderChk.checked() ? image::kSerialDisplayBigEndian : 0));
    // Runs before the configuration fields are read below, so the saved option sums and settings
    // are those of the controls at this moment.
    p_.steps.UpdateOptionSum();
    p_.steps.CollectConfig();
    // The job carries its serial scheme in a file of its own beside it; a
    // scheme that could never run is not saved.
    const ledger::Scheme scheme = p_.steps.SavedScheme();
    // Only a scheme that is on and has no list file is checked; one that is off, or names a list
    // file, is saved without this check.
    if (scheme.On && scheme.ListFile.empty())
        if (const auto error = ledger::SchemeError(scheme)) {
            p_.ui.showError("Serial numbers: " + *error);
            return false;
        }

    const ConfigState& config = p_.state.Config;
    const image::ImageState& img = p_.state.Image;
    image::ProjectFile project;
    project.DeviceTag = config.DeviceTag;
    project.ChipName = p_.state.ChipName;
    project.ProductText = p_.state.ImageName;
    project.ProductionLimit = config.ProductionLimit;
    // Channels 2 to 4 keep their serial starts in the header; channel 1's goes into the
    // configuration block below.
    project.SerialStart2 = Channel(ChannelNumber(2)).SerialStart;
    project.SerialStart3 = Channel(ChannelNumber(3)).SerialStart;
    project.SerialStart4 = Channel(ChannelNumber(4)).SerialStart;
    project.SerialDisplayFlags = p_.serialDisplayFlags;
    project.DataSize = img.DataSize;
    project.FlashStart = img.FlashStart;
    project.DataStart = img.DataStart;
    project.ReservedWord = p_.reservedWord;
    project.ChipKind = p_.state.ChipKind;
    project.OtpPresent = img.OtpPresent;
    project.FlashSum = img.FlashSum;
    project.FlashCrc = img.FlashCrc;
    project.DataSum = img.DataSum;
    project.DataCrc = img.DataCrc;
    project.OptionSum = config.OptionSum;
    project.OptionSumInv = config.OptionSumInv;
    // Built apart from channel 1's packet buffer, which an operation on
    // channel 1 may be using at this moment.
    std::array<uint8_t, kConfigBlockSize> block{};
    // The random byte source supplies the block's filler bytes.
    BuildConfigBlock(p_.steps.Records(), Channel(ChannelNumber(1)).SerialStart, p_.randomByte, block);
    project.ConfigBlock = block;
    // The length is computed in 32 bits: 256 KB gives 262144 bytes of flash taken from the buffer.
    project.Flash = image::FlashSection(p_.state.Buffers.Flash, uint32_t{img.FlashSizeKB} * 1024);
    project.Data = StageDataMemory();

    // Filled by WriteProjectFile with the written file's hash; the scheme file stores it, so a
    // load can refuse a scheme that belongs to another project file.
    std::string sha256;
    if (const auto error = image::WriteProjectFile(path, project, p_.randomByte, &sha256)) {
        p_.ui.showError(*error);
        return false;
    }
    // A failure here returns false after the project file has been written.
    if (const auto error = ledger::WriteSchemeBeside(path, {scheme, sha256})) {
        p_.ui.showError(*error);
        return false;
    }
    // Success goes both to the operator and to the log.
    const std::string created = image::ProjectCreatedText(path);
    p_.ui.showMessage(created);
    p_.log.Info(created);
    return true;
}

// Returns kProjectRefused while busy, the reader's code when the file is refused,
// kProjectBadScheme for a refused scheme, and kProjectOk otherwise. Until both reads succeed,
// nothing in the state is touched.
uint8_t ProjectCommands::LoadProjectFile(const std::string& path) {
    if (p_.steps.RefusedWhileBusy()) return image::kProjectRefused;
    // Logged before reading, so a refused file still leaves a trace with the time.
    p_.log.Info(image::ProjectLoadText(path) + p_.clock.ShortDateText());
    const image::ProjectReadResult read = image::ReadProjectFile(path);
    if (!read.Ok()) {
        // Nothing of the file is taken: the previous set-up stays whole.
        p_.log.Info("Project file \"" + path + "\" not loaded: " + read.Message);
        // An unreadable file is an error; any other refusal is shown as a message.
        if (read.Result == image::kProjectUnreadable)
            p_.ui.showError(read.Message);
        else
            p_.ui.showMessage(read.Message);
        return read.Result;
    }
    // The job's serial scheme beside it: a damaged one, or one of another
    // file, refuses the job; none leaves the PC's serial numbers off.
    const ledger::SchemeBeside scheme = ledger::ReadSchemeBeside(path, read.FileSha256);
    if (scheme.State == ledger::SchemeBeside::Kind::Refused) {
        p_.log.Info("Project file \"" + path + "\" not loaded: " + scheme.Message);
        p_.ui.showError(scheme.Message);
        return image::kProjectBadScheme;
    }
    // The reader's message is shown on success too, before the state changes.
    p_.ui.showMessage(read.Message);

    const image::ProjectFile& project = *read.Project;
    const records::ConfigBlock block = project.Block();
    image::ImageState& img = p_.state.Image;
    // The image now comes from a project, not from a loaded file.
    p_.state.Image.FileLoaded = false;

    // The header's fields, as the file stores them.
    p_.state.Config.DeviceTag = project.DeviceTag;
    p_.state.ChipName = project.ChipName;
    Channel(ChannelNumber(2)).SerialStart = project.SerialStart2;
    Channel(ChannelNumber(3)).SerialStart = project.SerialStart3;
    Channel(ChannelNumber(4)).SerialStart = project.SerialStart4;
    p_.serialDisplayFlags = project.SerialDisplayFlags;
    img.FlashSizeKB = project.FlashSizeKB();
    img.DataSize = project.DataSize;
    img.FlashStart = project.FlashStart;
    img.DataStart = project.DataStart;
    p_.reservedWord = project.ReservedWord;
    p_.state.ChipKind = project.ChipKind;
    img.OtpPresent = project.OtpPresent;
    img.FlashSum = project.FlashSum;
    img.FlashCrc = project.FlashCrc;
    img.DataSum = project.DataSum;
    img.DataCrc = project.DataCrc;
    p_.state.Config.OptionSum = project.OptionSum;
    p_.state.Config.OptionSumInv = project.OptionSumInv;
    // Restored first; ApplyProjectConfig only sets fields and never touches this buffer.
    image::RestoreFlashSection(project.Flash, p_.state.Buffers.Flash);

    // Overwrites several header values set above (device tag, sizes, starts, sums, CRCs, option
    // sums) with the block's own, so where both carry a value the block's is kept. It also derives
    // FlashEnd, which the next lines use.
    ApplyProjectConfig(block);
    // The load range covers the whole flash, from FlashStart to the FlashEnd just derived.
    img.LoadStart = img.FlashStart;
    img.LoadEnd = img.FlashEnd;
    img.ChipSelected = true;

    // The chip name runs the chip selection's re-derivation on every load,
    // also when the name shown already is the same.
    if (!p_.steps.ShowChipName()) p_.chips.MCUNameEditChange();
    p_.chip.lbEEPSize.setCaption(chips::DataSizeCaption(img.DataSize));
    p_.steps.SetImageName(project.ProductText);
    // The product text goes to the same panel a loaded file's name uses.
    p_.status.StatusBar1.setPanelText(kProductPanel, project.ProductText);

    // Must follow ApplyProjectConfig, because RestoreDataMemory uses the DataSize set there.
    ApplyProjectBuffers(block, project.Data);
    ShowImageSummary(p_.state.Buffers, img, img.FlashStart, img.FlashEnd, p_.log, p_.status.StatusBar1);
    p_.flashGrid.ShowFlashImage(p_.state.Buffers, img, img.FlashStart, img.FlashEnd);
    p_.dataGrid.ShowDataMemory(p_.views.TabSheetEEP, p_.state.Buffers, img, p_.log);
    // The first view page is shown when there is one; without pages, none is activated.
    if (!p_.views.ViewPageCtrl.pages().empty())
        p_.views.ViewPageCtrl.setActivePage(*p_.views.ViewPageCtrl.pages().front());
    // Uses the serialDisplayFlags taken from the header and the configuration applied above.
    ShowProjectSettings();
    p_.steps.ApplyScheme(scheme.Definition);
    // For a scheme read as Ok, logs its path and whether PC serial numbers are on; otherwise it
    // logs the reader's message, such as when there is no scheme.
    p_.log.Info(scheme.State == ledger::SchemeBeside::Kind::Ok
                    ? "Serial scheme \"" + scheme.Path + "\": PC serial numbers " +
                          (scheme.Definition.On ? "on" : "off")
                    : scheme.Message);
    // Set only after every part is applied and shown.
    img.ImageLoaded = true;
    // The job is named after the file's stem, so ".../line.prj" gives "line".
    p_.steps.SetJobName(std::filesystem::path(path).stem().string());
    // The project's image replaces the one the warnings spoke of.
    p_.warnings.Clear(WarningSource::ImageOutsideChip);
    p_.warnings.Clear(WarningSource::ImageFromChip);
    p_.steps.NoteUnitsJob();
    return image::kProjectOk;
}

// Copies the block's chip parameters, serial settings and limit into the configuration, the image
// fields and channel 1.
void ProjectCommands::ApplyProjectConfig(const records::ConfigBlock& block) {
    ConfigState& c = p_.state.Config;
    image::ImageState& img = p_.state.Image;
    const records::ChipParameters& chip = block.Chip;
    c.DeviceTag = chip.DeviceTag;
    c.ChipCode = chip.ChipCode;
    c.TypeIndex = chip.TypeIndex;
    c.AutoDetect = chip.AutoDetect;
    img.FlashSizeKB = chip.FlashSizeKB;
    c.SpareWordA = chip.SpareWordA;
    c.SpareWordB = chip.SpareWordB;
    img.DataSize = chip.DataSize;
    img.DataStart = chip.DataStartLow;
    // Inclusive end: start 0x1000 with size 0x400 gives 0x13FF.
    img.DataEnd = img.DataStart + img.DataSize - 1;
    c.LinkFlags = chip.LinkFlags;
    c.ChipFlags = chip.ChipFlags;
    c.OutputFlags = chip.OutputFlags;
    c.ChipMarker = chip.ChipMarker;
    c.BlankFlags = chip.BlankFlags;
    c.MemClassFlags = chip.MemClassFlags;
    img.FlashStart = chip.FlashStart;
    // Inclusive end in 32 bits: start 0 with 64 KB gives 0xFFFF.
    img.FlashEnd = img.FlashStart + uint32_t{img.FlashSizeKB} * 1024 - 1;
    c.PowerOnDelay = chip.PowerOnDelay;
    c.PowerOffDelay = chip.PowerOffDelay;
    c.ChipInDelay = chip.ChipInDelay;
    c.ChipOutDelay = chip.ChipOutDelay;
    img.FlashCrc = chip.FlashCrc;
    img.FlashSum = chip.FlashSum;
    img.DataCrc = chip.DataCrc;
    img.DataSum = chip.DataSum;
    c.OptionSumInv = chip.OptionSumInv;
    c.OptionSum = chip.OptionSum;
    c.ChipVariant = chip.ChipVariant;
    c.ProtectByte = chip.ProtectByte;
    c.RunTime = chip.RunTime;
    c.SerialOn = block.SerialOn;
    c.SerialWidth = block.SerialWidth;
    c.SerialStep = block.SerialStep;
    c.SerialAddress = block.SerialAddress;
    // Channel 1's start comes from the block; channels 2 to 4 come from the header in
    // LoadProjectFile.
    Channel(ChannelNumber(1)).SerialStart = block.SerialStart;
    c.LimitOn = block.LimitOn;
    c.ProductionLimit = block.ProductionLimit;
    // BslBaudIndex stays: the chip selection derives it.
}

// The option buffer must be at least as long as the block's option bytes. Data memory is restored
// only when the chip has some, so a DataSize of 0 leaves the data buffer as it was.
void ProjectCommands::ApplyProjectBuffers(const records::ConfigBlock& block, std::span<const uint8_t> data) {
    std::copy(block.OptionBytes.begin(), block.OptionBytes.end(), p_.state.Buffers.Option.begin());
    if (p_.state.Image.DataSize > 0) image::RestoreDataMemory(data, p_.state.Image.DataSize, p_.state.Buffers.Data);
}

// Puts the configuration into the controls. Delays are stored in units and multiplied into
// milliseconds in 64 bits before the spin edits take them.
void ProjectCommands::ShowProjectSettings() {
    const ConfigState& c = p_.state.Config;
    p_.serialNumbers.CheckBoxSN.setChecked(c.SerialOn != 0);
    p_.serialNumbers.GainEdit.setText(std::to_string(c.SerialStep));
    const bool decimal = (p_.serialDisplayFlags & image::kSerialDisplayDecimal) != 0;
    p_.serialNumbers.ChkBoxSNDP.setChecked(decimal);
    p_.serialNumbers.SNOrderChk.setChecked((c.LinkFlags & kLinkFlagSerialBigEndian) != 0);
    // The level bits of ChipFlags are used directly as the radio index.
    p_.chip.RadioGpVolt.setItemIndex(c.ChipFlags & kChipFlagLevelBits);
    p_.chip.CheckBoxOTP.setChecked((c.ChipFlags & kChipFlagWriteProtection) != 0);
    p_.chip.ChkBoxBlkEr.setChecked((c.BlankFlags & kBlankStopWhenNotBlank) != 0);
    // Item 1 when the boot loader flag is set, item 0 otherwise.
    p_.chip.RadioGroupIF.setItemIndex((c.LinkFlags & kLinkFlagBootLoader) != 0 ? 1 : 0);
    p_.limits.ChkBoxAuto.setChecked(c.AutoDetect != 0);
    p_.limits.SpinEditIn.setValue(int64_t{c.ChipInDelay} * kDetectUnitMs);
    p_.limits.SpinEditOut.setValue(int64_t{c.ChipOutDelay} * kDetectUnitMs);
    p_.outputs.SpinEditVddTim.setValue(int64_t{c.PowerOnDelay} * kTimeUnitMs);
    p_.outputs.SpinEditRstTim.setValue(int64_t{c.PowerOffDelay} * kTimeUnitMs);
    p_.limits.SpinEditRTM.setValue(int64_t{c.RunTime} * kTimeUnitMs);
    // Inverted: the box is checked when the power-stays-on flag is clear.
    p_.outputs.ChkBoxVDD.setChecked((c.OutputFlags & kOutputPowerStaysOn) == 0);
    // The low two bits of OutputFlags pick one of reset items 0 to 3.
    p_.outputs.RadioGrpRST.setItemIndex(c.OutputFlags & 0x03);
    p_.outputs.CheckBoxRun.setChecked((c.OutputFlags & kOutputStartChip) != 0);
    p_.limits.ChkBoxRunSHT.setChecked((c.OutputFlags & kOutputRunThenShut) != 0);
    // The index the chip selection derived, not one from the file.
    p_.chip.ComBoxBDR.setItemIndex(c.BslBaudIndex);

    // The limit's box handler rewrites LimitOn: take the values first.
    const bool limitOn = c.LimitOn != 0;
    const uint32_t limit = c.ProductionLimit;
    p_.limits.CheckBoxCtrl.setChecked(limitOn);
    // The box's final state depends on the limit alone: the no-limit value and 0 leave it
    // unchecked, with 0 shown; any other limit is shown with the box checked.
    if (limit == kNoProductionLimit) {
        p_.limits.SpinEditNum.setValue(0);
        p_.limits.CheckBoxCtrl.setChecked(false);
    } else {
        p_.limits.SpinEditNum.setValue(limit);
        p_.limits.CheckBoxCtrl.setChecked(limit != 0);
    }

    // With serial numbers off, channel 1 shows 0x00000000 and the fixed address instead of the
    // stored values.
    if (c.SerialOn != 0) {
        p_.serialNumbers.SNEdit1.setText(SerialStartText(Channel(ChannelNumber(1)).SerialStart, decimal));
        p_.serialNumbers.AddrEdit.setText(HexText(c.SerialAddress));
    } else {
        p_.serialNumbers.SNEdit1.setText(HexText(0));
        p_.serialNumbers.AddrEdit.setText(HexText(kSerialAddressShownWhenOff));
    }
    // Channels 2 to 4 are shown whether serial numbering is on or off.
    p_.serialNumbers.SNEdit2.setText(SerialStartText(Channel(ChannelNumber(2)).SerialStart, decimal));
    p_.serialNumbers.SNEdit3.setText(SerialStartText(Channel(ChannelNumber(3)).SerialStart, decimal));
    p_.serialNumbers.SNEdit4.setText(SerialStartText(Channel(ChannelNumber(4)).SerialStart, decimal));
}

std::vector<uint8_t> ProjectCommands::StageDataMemory() const {
    return image::StageDataMemory(p_.state.Buffers, p_.state.Image);
}

}  // namespace app
