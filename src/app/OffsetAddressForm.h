#pragma once
// The small dialog that asks where a binary object file goes: the operator
// types the absolute address of the file's first byte, and OK turns it into
// BinOffset, the offset from FlashStart (image::BinOffsetFromText).
#include <cstdint>
#include <optional>
#include <string>

#include "kit/Controls.h"
#include "kit/Ui.h"

namespace app {

class TFormOfsAddr : public kit::DialogModel {
public:
    static constexpr const char* kDialogName = "TFormOfsAddr";
    static constexpr const char* kCaption = "设置BIN文件偏移地址";
    static constexpr const char* kLabelText = "设置BIN文件偏移地址：      ";
    static constexpr const char* kDesignText = "0x00008000";

    TFormOfsAddr();
    std::string dialogName() const override { return kDialogName; }

    // ---- handlers ----
    // BinOffset := 0; the edit shows flashStart, where an offset of 0 loads.
    void FormShow(uint32_t flashStart);
    // BinOffset := the typed address - FlashStart. A text that is no number
    // leaves BinOffset at 0 and keeps the conversion message in ConvertError
    // for the caller's error box, and the caller loads nothing; the dialog
    // closes either way.
    void BitBtn1Click();

    // ---- controls ----
    kit::Label Label1{"Label1"};
    kit::Edit EditOfsAddr{"EditOfsAddr"};
    kit::Button BitBtn1{"BitBtn1"};

    uint32_t BinOffset = 0;
    std::optional<std::string> ConvertError;
    // Set by OK; the view closes the dialog when it is not None.
    kit::ModalResult ModalResult = kit::ModalResult::None;

private:
    kit::Connections handlers_;  // its controls run its handlers
    uint32_t flashStart_ = 0;
};

}  // namespace app
