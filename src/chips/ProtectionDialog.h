#pragma once
// The HC32F46x protection dialog: read-protection level, data encryption and
// the security authentication code, turned into ProtectByte, ChipFlags and
// option bytes 0..47 when the operator presses OK.
#include <cstdint>
#include <span>
#include <string>

#include "chips/ChipSettings.h"
#include "kit/Controls.h"
#include "kit/Ui.h"

namespace chips {

struct SecuritySettings {
    // The code offered for level 1 and shown before the first OK. The
    // maker's code is only the default, so a site can use its own.
    std::string DefaultSecurityCode = "3C A7 19 E2 64 0B D8 71 2F 95 4E C6";
};

// The state the dialog reads when shown and writes on OK.
struct ProtectionFields {
    uint8_t& ProtectByte;
    uint8_t& ChipFlags;
    std::span<uint8_t, kOptionBufferSize> Option;
};

inline constexpr uint8_t kChipFlagWriteProtection = 0x10;  // bit 4
inline constexpr uint8_t kChipFlagEncryption = 0x20;       // bit 5
inline constexpr uint8_t kProtectEncryption = 0x80;        // bit 7 of ProtectByte
inline constexpr size_t kSecurityCodeOffset = 28;
inline constexpr size_t kSecurityCodeShown = 12;     // bytes 28..39
inline constexpr size_t kProtectionAreaSize = 48;    // bytes 0..47, rewritten by OK
inline constexpr int kSecurityCodeMaxLength = 36;

class THC32xOptSetFrm : public kit::DialogModel {
public:
    static constexpr const char* kCaption = "HC32x保护配置";

    explicit THC32xOptSetFrm(ProtectionFields fields, SecuritySettings settings = {});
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

    SecuritySettings Settings;
    kit::ModalResult ModalResult = kit::ModalResult::None;

private:
    kit::Connections handlers_;  // its controls run its handlers
    ProtectionFields fields_;
};

}  // namespace chips
