// Loading object files into the Flash image, option-byte and OTP files into
// their buffers, and saving the buffers. Every file is read and checked into
// a copy of its buffer first; only a file without fault replaces the buffer
// and goes on to the address state, the views and the summary.
#include "app/FileCommands.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include "app/LoadSummaryView.h"
#include "image/BinaryFile.h"
#include "image/ChipRange.h"
#include "image/F460Protection.h"
#include "image/FileKinds.h"
#include "image/IntelHex.h"
#include "image/SRecord.h"

namespace app {

namespace {

constexpr const char* kChooseChipFirst = "请先选择芯片型号！";
constexpr size_t kOtpClearLast = 0xFF;
constexpr uint64_t kOptionBaseAddress = 0x1FFFF800;
constexpr uint64_t kOtpBaseAddress = 0;
constexpr size_t kFileNamePanel = 2;
constexpr const char* kF460NamePrefix = "HC32F460";

// Reads a HEX or S-record file into target; a binary file or an unknown kind
// is the caller's.
image::LoadOutcome LoadTextFile(image::FileKind kind, const std::string& path, const image::LoadTarget& target) {
    if (kind == image::FileKind::IntelHex) return image::LoadIntelHexFile(path, target);
    return image::LoadSRecordFile(path, target);
}

// Copies a staged buffer into place. The buffers are copied, never swapped:
// the dialogs keep views of them (the protection dialog of the option bytes).
void Accept(const std::vector<uint8_t>& staged, std::vector<uint8_t>& buffer) {
    std::copy(staged.begin(), staged.end(), buffer.begin());
}

std::string FileNameOnly(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// The chip must be chosen before any file goes into its buffers.
bool FileCommands::ChipChosen() {
    if (p_.state.Image.ChipSelected) return true;
    p_.ui.showInformation(kChooseChipFirst);
    return false;
}

// Runs a file dialog; the dialog keeps the file and filter chosen, as the
// window's dialogs do between runs.
std::optional<kit::FileDialogResult> FileCommands::RunFileDialog(kit::FileDialogRequest& dialog, bool save) {
    const kit::FileDialogResult result = save ? p_.ui.saveFile(dialog) : p_.ui.openFile(dialog);
    if (!result.accepted || result.path.empty()) return std::nullopt;
    dialog.fileName = result.path;
    dialog.filterIndex = result.filterIndex;
    return result;
}

void FileCommands::ReportFileError(const image::FileError& error) {
    p_.lastFileError = error;
    p_.log.Info(error.Text());
    p_.ui.showError(error.Text());
}

void FileCommands::SaveReported(const std::optional<image::FileError>& error) {
    if (error) ReportFileError(*error);
}

// What a load left out: data outside the buffer, or the tail of a binary
// file that did not fit. One line each, so the operator sees that the
// buffer does not hold the whole file.
void FileCommands::ReportLeftOut(const std::string& path, const image::LoadResult& result, const char* bufferName) {
    if (!result.Skipped.empty())
        p_.log.Info("File \"" + path + "\": data outside the " + bufferName +
                    " skipped: " + image::FormatRanges(result.Skipped));
    if (result.CutBytes > 0) {
        char text[160];
        std::snprintf(text, sizeof text, "%" PRIu64 " bytes beyond the end of the %s not loaded", result.CutBytes,
                      bufferName);
        p_.log.Info("File \"" + path + "\": " + text);
    }
}

void FileCommands::FileOpenBtnClick() {
    if (p_.steps.RefusedWhileLocked(LockedAction::ObjectFile)) return;
    p_.lastFileError.reset();
    if (p_.steps.RefusedWhileBusy()) return;
    if (!ChipChosen()) return;
    const auto chosen = RunFileDialog(OpenDialog1, false);
    if (!chosen) return;
    LoadObjectFile(chosen->path, ObjectLoad::Fresh);
}

void FileCommands::SpdBtnLoadMoreClick() {
    if (p_.steps.RefusedWhileLocked(LockedAction::ObjectFile)) return;
    p_.lastFileError.reset();
    if (p_.steps.RefusedWhileBusy()) return;
    if (!ChipChosen()) return;
    const auto chosen = RunFileDialog(OpenDialog1, false);
    if (!chosen) return;
    LoadObjectFile(chosen->path, ObjectLoad::OnTop);
}

namespace {

std::string FlashRangeText(const image::ImageState& image) {
    return image::FormatRanges({{image.FlashStart, image.FlashEnd}});
}

// A file the chip gets nothing from is refused like a malformed one: the
// automatic sequence would otherwise program blank chips and report them good.
std::optional<image::FileError> CheckAgainstChip(const std::string& path, image::FileKind kind,
                                                 const image::LoadResult& result, const image::ImageState& image,
                                                 const image::ChipRangeSplit& split) {
    if (kind == image::FileKind::None)
        return image::FileError{path, 0, "not an object file: the extension names no known format (.hex, .s19, .bin)"};
    const std::vector<image::AddressRange> data = image::FileDataRanges(result);
    if (data.empty() && result.CutBytes == 0) return image::FileError{path, 0, "the file holds no data"};
    if (split.Inside.empty()) {
        std::string where = data.empty() ? "beyond the end of the image" : image::FormatRanges(data);
        return image::FileError{
            path, 0,
            "none of its data lies in the chip's Flash " + FlashRangeText(image) + " (the file's data: " + where + ")"};
    }
    return std::nullopt;
}

}  // namespace

// Logs the ranges of the image outside the chip's Flash and sets the
// warning line when the file had data the chip never gets.
void FileCommands::ReportOutsideChip(const std::string& path, const std::vector<image::AddressRange>& outsideChip,
                                     bool skipped) {
    const std::string flash = FlashRangeText(p_.state.Image);
    if (!outsideChip.empty())
        p_.log.Info("File \"" + path + "\": data outside the chip's Flash " + flash +
                    " kept in the image but never programmed: " + image::FormatRanges(outsideChip));
    if (outsideChip.empty() && !skipped) return;
    p_.warnings.Set(WarningSource::ImageOutsideChip, "\"" + FileNameOnly(path) +
                                                         "\" holds data outside the chip's Flash " + flash +
                                                         ": they are never programmed (see the log)");
}

bool FileCommands::LoadObjectFile(const std::string& path, ObjectLoad mode) {
    if (p_.steps.RefusedWhileBusy()) return false;
    image::ImageState& image = p_.state.Image;
    // The whole image is staged (4 MB, a copy is cheap next to reading a file).
    std::vector<uint8_t> flash = p_.state.Buffers.Flash;
    if (mode == ObjectLoad::Fresh) image::FillBuffer(flash, image::FreshFillLast(image), 0xFF);

    uint32_t loadStart = image.LoadStart, loadEnd = image.LoadEnd;
    image::LoadOutcome outcome;
    const image::FileKind kind = image::ObjectFileKind(path);
    switch (kind) {
        case image::FileKind::IntelHex:
        case image::FileKind::SRecord:
            outcome = LoadTextFile(kind, path, {flash, image.FlashStart});
            if (outcome.Ok() && outcome.Result.Stored) {
                loadStart = static_cast<uint32_t>(outcome.Result.First);
                loadEnd = static_cast<uint32_t>(outcome.Result.Last);
            }
            break;
        case image::FileKind::Binary: {
            FormOfsAddr.FormShow(image.FlashStart);
            p_.ui.runModal(FormOfsAddr);
            // An address that is no number loads nothing: the image stays as it was.
            if (FormOfsAddr.ConvertError) {
                p_.ui.showError(*FormOfsAddr.ConvertError);
                return false;
            }
            const uint32_t offset = FormOfsAddr.BinOffset;
            // The data go to the offset aligned down to 16; LoadStart reports it as typed.
            outcome = image::LoadBinaryFile(path, {flash, image.FlashStart}, offset & ~uint32_t{0xF});
            if (outcome.Ok()) {
                loadStart = image.FlashStart + offset;
                // The end is the address of the last byte loaded (the image index plus FlashStart).
                loadEnd = outcome.Result.Stored ? static_cast<uint32_t>(outcome.Result.Last) : loadStart;
            }
            break;
        }
        case image::FileKind::None: break;  // nothing is read: refused below
    }
    const image::ChipRangeSplit split =
        image::SplitAtFlash(outcome.Result.StoredRanges, image.FlashStart, image.FlashEnd);
    if (outcome.Ok()) outcome.Error = CheckAgainstChip(path, kind, outcome.Result, image, split);
    if (!outcome.Ok()) {
        ReportFileError(*outcome.Error);
        return false;
    }

    p_.log.Info("File \"" + path + "\" has been loaded!");
    Accept(flash, p_.state.Buffers.Flash);
    if (mode == ObjectLoad::Fresh) {
        image::FillBuffer(p_.state.Buffers.Data, image::kDataBufferSize - 1, 0xFF);
        p_.steps.SetImageName(FileNameOnly(path));
        p_.steps.SetJobName(FileNameOnly(path));
        p_.status.StatusBar1.setPanelText(kFileNamePanel, path);
        p_.warnings.Clear(WarningSource::ImageOutsideChip);
        p_.warnings.Clear(WarningSource::ImageFromChip);
    }
    image.FileLoaded = true;
    image.ImageLoaded = true;
    image.LoadStart = loadStart;
    image.LoadEnd = loadEnd;
    ReportLeftOut(path, outcome.Result, "4 MB image buffer");
    ReportOutsideChip(path, split.OutsideChip, !outcome.Result.Skipped.empty() || outcome.Result.CutBytes > 0);

    image.FileStart = image.FlashStart;
    image.FileEnd = image.FlashEnd;
    if (p_.state.ChipName.starts_with(kF460NamePrefix)) TakeF460Protection();
    ShowImageSummary(p_.state.Buffers, image, image.FileStart, image.FileEnd, p_.log, p_.status.StatusBar1);
    p_.flashGrid.ShowFlashImage(p_.state.Buffers, image, image.FileStart, image.FileEnd);
    p_.dataGrid.ShowDataMemory(p_.views.TabSheetEEP, p_.state.Buffers, image, p_.log);
    p_.views.ViewPageCtrl.setActivePage(p_.views.ChipSett);
    p_.steps.NoteUnitsJob();
    return true;
}

void FileCommands::TakeF460Protection() {
    p_.state.Config.ProtectByte = image::TakeF460Protection(p_.state.Buffers.Flash);
}

void FileCommands::LoadOptionByteFile1Click() {
    if (p_.steps.RefusedWhileLocked(LockedAction::OptionBytes)) return;
    p_.lastFileError.reset();
    if (!ChipChosen()) return;
    const auto chosen = RunFileDialog(OpenDialog1, false);
    if (!chosen) return;
    LoadOptionByteFile(chosen->path);
}

bool FileCommands::LoadOptionByteFile(const std::string& path) {
    std::vector<uint8_t> option = p_.state.Buffers.Option;
    image::FillBuffer(option, image::kOptionBytesUsed - 1, 0xFF);
    image::LoadOutcome outcome;
    switch (const image::FileKind kind = image::OptionFileKind(path)) {
        case image::FileKind::IntelHex:
        case image::FileKind::SRecord: outcome = LoadTextFile(kind, path, {option, kOptionBaseAddress}); break;
        case image::FileKind::Binary: outcome = image::LoadBinaryFile(path, {option, 0}, 0); break;
        case image::FileKind::None: break;
    }
    if (!outcome.Ok()) {
        ReportFileError(*outcome.Error);
        return false;
    }
    Accept(option, p_.state.Buffers.Option);
    ReportLeftOut(path, outcome.Result, "option bytes");
    return true;
}

void FileCommands::SaveOptionByte1Click() {
    p_.lastFileError.reset();
    const auto chosen = RunFileDialog(SaveDialog1, true);
    if (!chosen) return;
    p_.steps.UpdateOptionSum();
    // Always the 128 option bytes as raw binary, whatever filter was chosen.
    SaveReported(image::SaveBinaryFile(chosen->path, p_.state.Buffers.Option, 0, image::kOptionBytesUsed - 1));
}

void FileCommands::FileSaveBtnClick() {
    p_.lastFileError.reset();
    if (!p_.state.Image.ImageLoaded) return;
    const auto chosen = RunFileDialog(SaveDialog1, true);
    if (!chosen) return;
    SaveFlashImage(chosen->path, chosen->filterIndex);
}

void FileCommands::SaveFlashImage(const std::string& path, int filterIndex) {
    const image::ImageState& image = p_.state.Image;
    const std::vector<uint8_t>& flash = p_.state.Buffers.Flash;
    // Always the chip's whole Flash range, not only what the last file covered.
    switch (filterIndex) {
        case kSaveBinaryFilter:
            SaveReported(image::SaveBinaryFile(path, flash, 0, image.FlashEnd - image.FlashStart));
            break;
        case kSaveIntelHexFilter:
            SaveReported(image::SaveIntelHexFile(path, flash, image.FlashStart, image.FlashStart, image.FlashEnd));
            break;
        case kSaveSRecordFilter:
            SaveReported(image::SaveSRecordFile(path, flash, image.FlashStart, image.FlashStart, image.FlashEnd));
            break;
        default: break;  // no format chosen: nothing is written
    }
}

void FileCommands::LoadOTPDataFile1Click() {
    if (p_.steps.RefusedWhileLocked(LockedAction::OtpData)) return;
    p_.lastFileError.reset();
    if (!ChipChosen()) return;
    const auto chosen = RunFileDialog(OpenDialogOTP, false);
    if (!chosen) return;
    const std::string& path = chosen->path;
    std::vector<uint8_t> data = p_.state.Buffers.Data;
    image::FillBuffer(data, kOtpClearLast, 0xFF);
    p_.log.Plain("> Load OTP Data file of \"" + path + "\" at " + p_.clock.ShortDateText() + "," +
                 p_.clock.LongTimeText());

    image::LoadOutcome outcome;
    switch (const image::FileKind kind = image::OtpFileKind(path)) {
        case image::FileKind::IntelHex:
        case image::FileKind::SRecord: outcome = LoadTextFile(kind, path, {data, kOtpBaseAddress}); break;
        default: outcome = image::LoadBinaryFile(path, {data, 0}, 0); break;
    }
    if (!outcome.Ok()) {
        ReportFileError(*outcome.Error);
        return;
    }
    Accept(data, p_.state.Buffers.Data);
    ReportLeftOut(path, outcome.Result, "data memory");
    p_.dataGrid.ShowOtpData(p_.views.TabSheetEEP, p_.state.Buffers, p_.state.Image, p_.log);
}

void FileCommands::SaveOTPDatatoFile1Click() {
    p_.lastFileError.reset();
    const auto chosen = RunFileDialog(SaveDialog1, true);
    if (!chosen) return;
    if (p_.state.Image.DataSize == 0) return;  // no byte to save
    SaveReported(image::SaveBinaryFile(chosen->path, p_.state.Buffers.Data, 0, p_.state.Image.DataSize - 1u));
}

}  // namespace app
