#pragma once
// The file commands: object files into the Flash image, option-byte and OTP
// files into their buffers, and the buffers saved to files. Each owns the
// window's file dialogs (which keep the file and filter last chosen) and the
// offset dialog of binary object files.
#include <optional>
#include <string>

#include "app/FileDialogs.h"
#include "app/HexGridView.h"
#include "app/JobSteps.h"
#include "app/JobWarnings.h"
#include "app/MainWindowControls.h"
#include "app/OffsetAddressForm.h"
#include "image/ObjectFile.h"
#include "image/InfoLog.h"
#include "kit/Clock.h"
#include "kit/Ui.h"
#include "protocol/SharedState.h"

namespace app {

enum class ObjectLoad { OnTop, Fresh };

class FileCommands {
public:
    struct Parts {
        kit::Ui& ui;
        protocol::SharedState& state;
        const kit::Clock& clock;
        StatusControls& status;
        ViewControls& views;
        JobWarnings& warnings;
        HexGridView& flashGrid;
        HexGridView& dataGrid;
        image::InfoLog log;
        // The fault of the last file a command read or wrote, if it had one.
        std::optional<image::FileError>& lastFileError;
        JobSteps& steps;
    };
    explicit FileCommands(Parts parts) : p_(std::move(parts)) {}
    FileCommands(const FileCommands&) = delete;
    FileCommands& operator=(const FileCommands&) = delete;

    void FileOpenBtnClick();
    void SpdBtnLoadMoreClick();
    bool LoadObjectFile(const std::string& path, ObjectLoad mode);
    void TakeF460Protection();
    void LoadOptionByteFile1Click();
    bool LoadOptionByteFile(const std::string& path);
    void SaveOptionByte1Click();
    void FileSaveBtnClick();
    void SaveFlashImage(const std::string& path, int filterIndex);
    void LoadOTPDataFile1Click();
    void SaveOTPDatatoFile1Click();

    kit::FileDialogRequest OpenDialog1 = OpenDialog1Request();
    kit::FileDialogRequest SaveDialog1 = SaveDialog1Request();
    kit::FileDialogRequest OpenDialogOTP = OpenDialogOTPRequest();
    TFormOfsAddr FormOfsAddr;

private:
    bool ChipChosen();
    std::optional<kit::FileDialogResult> RunFileDialog(kit::FileDialogRequest& dialog, bool save);
    void ReportFileError(const image::FileError& error);
    void SaveReported(const std::optional<image::FileError>& error);
    void ReportLeftOut(const std::string& path, const image::LoadResult& result, const char* bufferName);
    void ReportOutsideChip(const std::string& path, const std::vector<image::AddressRange>& outsideChip, bool skipped);

    Parts p_;
};

}  // namespace app
