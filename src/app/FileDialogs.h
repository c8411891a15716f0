#pragma once
// The window's three file dialogs as it defines them. Titles are left to the
// toolkit ("Open", "Save As").
#include "kit/Ui.h"

namespace app {

// Object files and option-byte files.
inline kit::FileDialogRequest OpenDialog1Request() {
    kit::FileDialogRequest r;
    r.filter =
        "All Files (*.*)|*.*|All Binary Files (*.Bin)|*.Bin|All Intel Hex Files (*.Hex)|*.Hex|"
        "All Motorola Hex Files(*.S19)|*.S19;|All Hex/Binary Files (*.Hex,*.S1*,*.Bin)|*.Hex;*.S1*;*.Bin";
    r.defaultExt = "*.BIN";
    r.filterIndex = 5;
    return r;
}

// The Flash image, the option bytes and the OTP data. Only the Flash image
// save looks at the filter chosen.
inline kit::FileDialogRequest SaveDialog1Request() {
    kit::FileDialogRequest r;
    r.filter = "All Binary Files(*.BIN)|*.BIN|Intel Hex Files(*.HEX)|*.HEX|Motorola S-record Files(*.mot)|*.S19";
    r.defaultExt = "*.bin";
    r.filterIndex = 0;  // none chosen: the dialog starts on the first
    return r;
}

// OTP data files.
inline kit::FileDialogRequest OpenDialogOTPRequest() {
    kit::FileDialogRequest r;
    r.filter =
        "All Binary Files (*.Bin)|*.bin|All Object Files(*.S19,*.HEX)|*.S19;*.HEX|"
        "All Hex/Binary Files (*.HEX,*.S1*,*.Bin)|*.Hex;*.S1*;*.Bin";
    r.defaultExt = "*.bin";
    r.filterIndex = 1;
    return r;
}

// SaveFlashImage's formats by the filter index chosen.
inline constexpr int kSaveBinaryFilter = 1;
inline constexpr int kSaveIntelHexFilter = 2;
inline constexpr int kSaveSRecordFilter = 3;

}  // namespace app
