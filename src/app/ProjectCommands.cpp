// Saving the whole set-up as a project file and loading one back. The file
// is read and checked whole before anything is applied, so a refused file
// leaves the state, the buffers and the controls as they were; a save
// replaces the target only once the new file is complete.
#include <array>
#include <cstdio>
#include <filesystem>

#include "app/LoadSummaryView.h"
#include "app/MainForm.h"
#include "chips/ChipSettings.h"
#include "image/ProjectFile.h"
#include "image/ProjectImage.h"
#include "image/ProjectTexts.h"

namespace app {

namespace {

using namespace protocol;  // the flag constants of ConfigState.h

constexpr const char* kNoChipSelected = "未选择芯片型号！";
constexpr const char* kNoImageLoaded = "未加载目标文件！";
constexpr size_t kProductPanel = 2;
constexpr uint32_t kSerialAddressShownWhenOff = 0x0000FFF0;

std::string DecimalText(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return text;
}

std::string HexText(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%.8x", value);
    return text;
}

std::string SerialStartText(uint32_t value, bool decimal) { return decimal ? DecimalText(value) : HexText(value); }

}  // namespace

void MainForm::SavetoProjectFile1Click() {
    if (!State.Image.ChipSelected) {
        Ui().showInformation(kNoChipSelected);
        return;
    }
    if (!State.Image.ImageLoaded) {
        Ui().showInformation(kNoImageLoaded);
        return;
    }
    kit::FileDialogRequest request;
    request.title = image::kSaveDialogPrjTitle;
    request.filter = image::kSaveDialogPrjFilter;
    request.defaultExt = image::kProjectDefaultExt;
    const kit::FileDialogResult answer = Ui().saveFile(request);
    if (!answer.accepted) return;
    SaveProjectFile(answer.path);
}

void MainForm::SpdBtnLdPrjClick() {
    if (RefusedWhileLocked(LockedAction::ProjectFile)) return;
    if (RefusedWhileBusy()) return;
    kit::FileDialogRequest request;
    request.title = image::kOpenDialogPrjTitle;
    request.filter = image::kOpenDialogPrjFilter;
    request.defaultExt = image::kProjectDefaultExt;
    const kit::FileDialogResult answer = Ui().openFile(request);
    if (!answer.accepted) return;
    LoadProjectFile(answer.path);
}

bool MainForm::SaveProjectFile(const std::string& path) {
    SerialDisplayFlags =
        static_cast<uint8_t>((Controls.SerialNumbers.ChkBoxSNDP.checked() ? image::kSerialDisplayDecimal : 0) |
                             (Controls.SerialNumbers.SNOrderChk.checked() ? image::kSerialDisplayBigEndian : 0));
    UpdateOptionSum();
    CollectConfig();

    const ConfigState& config = State.Config;
    const image::ImageState& img = State.Image;
    image::ProjectFile project;
    project.DeviceTag = config.DeviceTag;
    project.ChipName = State.ChipName;
    project.ProductText = State.ImageName;
    project.ProductionLimit = config.ProductionLimit;
    project.SerialStart2 = Channel(ChannelNumber(2)).SerialStart;
    project.SerialStart3 = Channel(ChannelNumber(3)).SerialStart;
    project.SerialStart4 = Channel(ChannelNumber(4)).SerialStart;
    project.SerialDisplayFlags = SerialDisplayFlags;
    project.DataSize = img.DataSize;
    project.FlashStart = img.FlashStart;
    project.DataStart = img.DataStart;
    project.ReservedWord = ProjectReservedWord;
    project.ChipKind = State.ChipKind;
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
    BuildConfigBlock(Records(), Channel(ChannelNumber(1)).SerialStart, RandomByte, block);
    project.ConfigBlock = block;
    project.Flash = image::FlashSection(State.Buffers.Flash, uint32_t{img.FlashSizeKB} * 1024);
    project.Data = StageDataMemory();

    if (const auto error = image::WriteProjectFile(path, project, RandomByte)) {
        Ui().showError(*error);
        return false;
    }
    const std::string created = image::ProjectCreatedText(path);
    Ui().showMessage(created);
    AppendInfo(created);
    return true;
}

uint8_t MainForm::LoadProjectFile(const std::string& path) {
    if (RefusedWhileBusy()) return image::kProjectRefused;
    AppendInfo(image::ProjectLoadText(path) + Clock().ShortDateText());
    const image::ProjectReadResult read = image::ReadProjectFile(path);
    if (!read.Ok()) {
        // Nothing of the file is taken: the previous set-up stays whole.
        AppendInfo("Project file \"" + path + "\" not loaded: " + read.Message);
        if (read.Result == image::kProjectUnreadable)
            Ui().showError(read.Message);
        else
            Ui().showMessage(read.Message);
        return read.Result;
    }
    Ui().showMessage(read.Message);

    const image::ProjectFile& project = *read.Project;
    const records::ConfigBlock block = project.Block();
    image::ImageState& img = State.Image;
    State.Image.FileLoaded = false;

    // The header's fields, as the file stores them.
    State.Config.DeviceTag = project.DeviceTag;
    State.ChipName = project.ChipName;
    Channel(ChannelNumber(2)).SerialStart = project.SerialStart2;
    Channel(ChannelNumber(3)).SerialStart = project.SerialStart3;
    Channel(ChannelNumber(4)).SerialStart = project.SerialStart4;
    SerialDisplayFlags = project.SerialDisplayFlags;
    img.FlashSizeKB = project.FlashSizeKB();
    img.DataSize = project.DataSize;
    img.FlashStart = project.FlashStart;
    img.DataStart = project.DataStart;
    ProjectReservedWord = project.ReservedWord;
    State.ChipKind = project.ChipKind;
    img.OtpPresent = project.OtpPresent;
    img.FlashSum = project.FlashSum;
    img.FlashCrc = project.FlashCrc;
    img.DataSum = project.DataSum;
    img.DataCrc = project.DataCrc;
    State.Config.OptionSum = project.OptionSum;
    State.Config.OptionSumInv = project.OptionSumInv;
    image::RestoreFlashSection(project.Flash, State.Buffers.Flash);

    ApplyProjectConfig(block);
    img.LoadStart = img.FlashStart;
    img.LoadEnd = img.FlashEnd;
    img.ChipSelected = true;

    // The chip name runs the chip selection's re-derivation on every load,
    // also when the name shown already is the same.
    if (!ShowChipName()) MCUNameEditChange();
    Controls.Chip.lbEEPSize.setCaption(chips::DataSizeCaption(img.DataSize));
    SetImageName(project.ProductText);
    Controls.Status.StatusBar1.setPanelText(kProductPanel, project.ProductText);

    ApplyProjectBuffers(block, project.Data);
    ShowImageSummary(State.Buffers, img, img.FlashStart, img.FlashEnd, Log(), Controls.Status.StatusBar1);
    FlashGrid.ShowFlashImage(State.Buffers, img, img.FlashStart, img.FlashEnd);
    DataGrid.ShowDataMemory(Controls.Views.TabSheetEEP, State.Buffers, img, Log());
    if (!Controls.Views.ViewPageCtrl.pages().empty())
        Controls.Views.ViewPageCtrl.setActivePage(*Controls.Views.ViewPageCtrl.pages().front());
    ShowProjectSettings();
    img.ImageLoaded = true;
    jobName_ = std::filesystem::path(path).stem().string();
    // The project's image replaces the one the warnings spoke of.
    Warnings.Clear(WarningSource::ImageOutsideChip);
    Warnings.Clear(WarningSource::ImageFromChip);
    NoteUnitsJob();
    return image::kProjectOk;
}

void MainForm::ApplyProjectConfig(const records::ConfigBlock& block) {
    ConfigState& c = State.Config;
    image::ImageState& img = State.Image;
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
    img.DataEnd = img.DataStart + img.DataSize - 1;
    c.LinkFlags = chip.LinkFlags;
    c.ChipFlags = chip.ChipFlags;
    c.OutputFlags = chip.OutputFlags;
    c.ChipMarker = chip.ChipMarker;
    c.BlankFlags = chip.BlankFlags;
    c.MemClassFlags = chip.MemClassFlags;
    img.FlashStart = chip.FlashStart;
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
    Channel(ChannelNumber(1)).SerialStart = block.SerialStart;
    c.LimitOn = block.LimitOn;
    c.ProductionLimit = block.ProductionLimit;
    // BslBaudIndex stays: the chip selection derives it.
}

void MainForm::ApplyProjectBuffers(const records::ConfigBlock& block, std::span<const uint8_t> data) {
    std::copy(block.OptionBytes.begin(), block.OptionBytes.end(), State.Buffers.Option.begin());
    if (State.Image.DataSize > 0) image::RestoreDataMemory(data, State.Image.DataSize, State.Buffers.Data);
}

void MainForm::ShowProjectSettings() {
    const ConfigState& c = State.Config;
    Controls.SerialNumbers.CheckBoxSN.setChecked(c.SerialOn != 0);
    Controls.SerialNumbers.GainEdit.setText(std::to_string(c.SerialStep));
    const bool decimal = (SerialDisplayFlags & image::kSerialDisplayDecimal) != 0;
    Controls.SerialNumbers.ChkBoxSNDP.setChecked(decimal);
    Controls.SerialNumbers.SNOrderChk.setChecked((c.LinkFlags & kLinkFlagSerialBigEndian) != 0);
    Controls.Chip.RadioGpVolt.setItemIndex(c.ChipFlags & kChipFlagLevelBits);
    Controls.Chip.CheckBoxOTP.setChecked((c.ChipFlags & kChipFlagWriteProtection) != 0);
    Controls.Chip.ChkBoxBlkEr.setChecked((c.BlankFlags & kBlankStopWhenNotBlank) != 0);
    Controls.Chip.RadioGroupIF.setItemIndex((c.LinkFlags & kLinkFlagBootLoader) != 0 ? 1 : 0);
    Controls.Limits.ChkBoxAuto.setChecked(c.AutoDetect != 0);
    Controls.Limits.SpinEditIn.setValue(int64_t{c.ChipInDelay} * kDetectUnitMs);
    Controls.Limits.SpinEditOut.setValue(int64_t{c.ChipOutDelay} * kDetectUnitMs);
    Controls.Outputs.SpinEditVddTim.setValue(int64_t{c.PowerOnDelay} * kTimeUnitMs);
    Controls.Outputs.SpinEditRstTim.setValue(int64_t{c.PowerOffDelay} * kTimeUnitMs);
    Controls.Limits.SpinEditRTM.setValue(int64_t{c.RunTime} * kTimeUnitMs);
    Controls.Outputs.ChkBoxVDD.setChecked((c.OutputFlags & kOutputPowerStaysOn) == 0);
    Controls.Outputs.RadioGrpRST.setItemIndex(c.OutputFlags & 0x03);
    Controls.Outputs.CheckBoxRun.setChecked((c.OutputFlags & kOutputStartChip) != 0);
    Controls.Limits.ChkBoxRunSHT.setChecked((c.OutputFlags & kOutputRunThenShut) != 0);
    Controls.Chip.ComBoxBDR.setItemIndex(c.BslBaudIndex);

    // The limit's box handler rewrites LimitOn: take the values first.
    const bool limitOn = c.LimitOn != 0;
    const uint32_t limit = c.ProductionLimit;
    Controls.Limits.CheckBoxCtrl.setChecked(limitOn);
    if (limit == kNoProductionLimit) {
        Controls.Limits.SpinEditNum.setValue(0);
        Controls.Limits.CheckBoxCtrl.setChecked(false);
    } else {
        Controls.Limits.SpinEditNum.setValue(limit);
        Controls.Limits.CheckBoxCtrl.setChecked(limit != 0);
    }

    if (c.SerialOn != 0) {
        Controls.SerialNumbers.SNEdit1.setText(SerialStartText(Channel(ChannelNumber(1)).SerialStart, decimal));
        Controls.SerialNumbers.AddrEdit.setText(HexText(c.SerialAddress));
    } else {
        Controls.SerialNumbers.SNEdit1.setText(HexText(0));
        Controls.SerialNumbers.AddrEdit.setText(HexText(kSerialAddressShownWhenOff));
    }
    Controls.SerialNumbers.SNEdit2.setText(SerialStartText(Channel(ChannelNumber(2)).SerialStart, decimal));
    Controls.SerialNumbers.SNEdit3.setText(SerialStartText(Channel(ChannelNumber(3)).SerialStart, decimal));
    Controls.SerialNumbers.SNEdit4.setText(SerialStartText(Channel(ChannelNumber(4)).SerialStart, decimal));
}

std::vector<uint8_t> MainForm::StageDataMemory() const { return image::StageDataMemory(State.Buffers, State.Image); }

}  // namespace app
