/*
 * Dialog that shows the stored HC32F46x protection and writes the operator's choice on OK. The
 * constructor sets captions and connects the three handlers. FormShow loads level, encryption and
 * code from the referenced fields, and a level click swaps the code text. OK rewrites ProtectByte,
 * ChipFlags and option bytes 0..47 before it sets ModalResult, while Cancel only sets ModalResult.
 */
#include "chips/ProtectionDialog.h"

#include <algorithm>
#include <array>

#include "chips/SecurityCode.h"

namespace chips {
namespace {

constexpr std::array<uint8_t, 4> kLevel1Word = {0x93, 0x98, 0x55, 0xDC};
constexpr std::array<uint8_t, 4> kLevel2Word = {0xBD, 0x99, 0x29, 0xB7};
constexpr std::array<uint8_t, 4> kPlainDataWord = {0x75, 0x62, 0x11, 0x16};
constexpr const char* kNoSecurityCode = "FF FF FF FF FF FF FF FF FF FF FF FF";

}  // namespace

THC32xOptSetFrm::THC32xOptSetFrm(ProtectionFields fields, SecuritySettings settings)
    : Settings(std::move(settings)), fields_(fields) {
    RadioGroupROP.setCaption("保护设置");
    RadioGroupROP.setItems({"未保护", "一级读保护", "二级读保护"});
    RadioGroupROP.setItemIndex(0);
    ChkBoxEnCryp.setCaption("启用数据加密功能");
    LabelSecuKey.setCaption("设置安全认证码：    ");
    EditSecuKey.setMaxLength(kSecurityCodeMaxLength);
    EditSecuKey.setText(Settings.DefaultSecurityCode);
    BitBtnOK.setCaption("OK");
    BitBtnNO.setCaption("Cancel");
    handlers_ += RadioGroupROP.clicked.connect([this] { RadioGroupROPClick(); });
    handlers_ += BitBtnOK.clicked.connect([this] { BitBtnOKClick(); });
    handlers_ += BitBtnNO.clicked.connect([this] { BitBtnNOClick(); });
}

void THC32xOptSetFrm::FormShow() {
    // Cleared so a reopened dialog does not report the previous OK or Cancel.
    ModalResult = kit::ModalResult::None;
    RadioGroupROP.setItemIndex(fields_.ProtectByte & 3);
    ChkBoxEnCryp.setChecked((fields_.ProtectByte & kProtectEncryption) != 0);
    // The code OK stored, so a reopened dialog shows what was set.
    EditSecuKey.setText(FormatSecurityCode(fields_.Option.subspan(kSecurityCodeOffset, kSecurityCodeShown)));
}

void THC32xOptSetFrm::RadioGroupROPClick() {
    // Replaces any typed text: item 1 gets the default code, and items 0 and 2 get the all-FF
    // text.
    EditSecuKey.setText(RadioGroupROP.itemIndex() == 1 ? Settings.DefaultSecurityCode : kNoSecurityCode);
}

void THC32xOptSetFrm::BitBtnOKClick() {
    auto option = fields_.Option;
    std::fill_n(option.begin(), kProtectionAreaSize, uint8_t{0xFF});
    // An index outside 0..2 counts as the nearest level, e.g. -1 becomes 0.
    const int level = std::clamp(RadioGroupROP.itemIndex(), 0, 2);
    fields_.ProtectByte = static_cast<uint8_t>(level);
    if (level == 0) {
        fields_.ChipFlags &= static_cast<uint8_t>(~kChipFlagWriteProtection);
    } else {
        fields_.ChipFlags |= kChipFlagWriteProtection;
        const auto& word = level == 1 ? kLevel1Word : kLevel2Word;
        // Level 1's word goes to bytes 0..3 and level 2's to 4..7; the other slot keeps the 0xFF
        // fill.
        std::copy(word.begin(), word.end(), option.begin() + (level == 1 ? 0 : 4));
    }
    if (ChkBoxEnCryp.checked()) {
        fields_.ChipFlags |= kChipFlagEncryption;
        fields_.ProtectByte |= kProtectEncryption;
    } else {
        std::copy(kPlainDataWord.begin(), kPlainDataWord.end(), option.begin() + 8);
        fields_.ChipFlags &= static_cast<uint8_t>(~kChipFlagEncryption);
        fields_.ProtectByte &= static_cast<uint8_t>(~kProtectEncryption);
    }
    // Bounded to the rewritten area, whatever length the text has.
    ParseSecurityCode(EditSecuKey.text(),
                      option.subspan(kSecurityCodeOffset, kProtectionAreaSize - kSecurityCodeOffset));
    // Set only after every write, so an Ok result means the fields already hold the new choice.
    ModalResult = kit::ModalResult::Ok;
}

void THC32xOptSetFrm::BitBtnNOClick() { ModalResult = kit::ModalResult::Cancel; }

}  // namespace chips
