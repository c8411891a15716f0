#pragma once
// The HC32F46x protection dialog: read-protection level, data encryption and
// the security authentication code; OK applies the choice
// (chips::ApplyProtection) to ProtectByte, ChipFlags and option bytes 0..47.
#include <string>

#include "chips/Protection.h"
#include "kit/Controls.h"
#include "kit/Ui.h"

namespace app {

class THC32xOptSetFrm : public kit::DialogModel {
public:
    static constexpr const char* kCaption = "HC32x保护配置";

    explicit THC32xOptSetFrm(chips::ProtectionFields fields, chips::SecuritySettings settings = {});
    std::string dialogName() const override { return "THC32xOptSetFrm"; }

    // ---- handlers ----
    void FormShow();
    void RadioGroupROPClick();
    void BitBtnOKClick();
    void BitBtnNOClick();

    // ---- controls ----
    kit::RadioGroup RadioGroupROP{"RadioGroupROP"};
    kit::CheckBox ChkBoxEnCryp{"ChkBoxEnCryp"};
    kit::Label LabelSecuKey{"LabelSecuKey"};
    kit::Edit EditSecuKey{"EditSecuKey"};
    kit::Button BitBtnOK{"BitBtnOK"}, BitBtnNO{"BitBtnNO"};

    chips::SecuritySettings Settings;
    kit::ModalResult ModalResult = kit::ModalResult::None;

private:
    chips::ProtectionFields fields_;
};

}  // namespace app
