/*
 * Models the HC32 protection dialog. The constructor sets the captions and wires the level radio
 * and both buttons. FormShow reloads the choice already stored in the fields, a level click offers
 * that level's security code, and OK writes level, encryption and code back through
 * chips::ApplyProtection. ModalResult tells the caller which button closed it.
 */
#include "app/ProtectionForm.h"

namespace app {

THC32xOptSetFrm::THC32xOptSetFrm(chips::ProtectionFields fields, chips::SecuritySettings settings)
    : Settings(std::move(settings)), fields_(fields) {
    RadioGroupROP.setCaption("保护设置");
    RadioGroupROP.setItems({"未保护", "一级读保护", "二级读保护"});
    RadioGroupROP.setItemIndex(0);
    ChkBoxEnCryp.setCaption("启用数据加密功能");
    LabelSecuKey.setCaption("设置安全认证码：    ");
    EditSecuKey.setMaxLength(chips::kSecurityCodeMaxLength);
    EditSecuKey.setText(Settings.DefaultSecurityCode);
    BitBtnOK.setCaption("OK");
    BitBtnNO.setCaption("Cancel");
    RadioGroupROP.onClick = [this] { RadioGroupROPClick(); };
    BitBtnOK.onClick = [this] { BitBtnOKClick(); };
    BitBtnNO.onClick = [this] { BitBtnNOClick(); };
}

void THC32xOptSetFrm::FormShow() {
    // Reset on each showing, so an earlier result does not carry over.
    ModalResult = kit::ModalResult::None;
    // What OK stored, so a reopened dialog shows what was set.
    const chips::ProtectionChoice stored = chips::StoredProtection(fields_);
    RadioGroupROP.setItemIndex(stored.level);
    ChkBoxEnCryp.setChecked(stored.encrypt);
    EditSecuKey.setText(stored.securityCode);
}

void THC32xOptSetFrm::RadioGroupROPClick() {
    // Choosing a level replaces whatever code was typed with the one offered for that level.
    EditSecuKey.setText(chips::OfferedSecurityCode(RadioGroupROP.itemIndex(), Settings));
}

void THC32xOptSetFrm::BitBtnOKClick() {
    chips::ApplyProtection(fields_, {RadioGroupROP.itemIndex(), ChkBoxEnCryp.checked(), EditSecuKey.text()});
    ModalResult = kit::ModalResult::Ok;
}

// Cancel leaves the fields as they were.
void THC32xOptSetFrm::BitBtnNOClick() { ModalResult = kit::ModalResult::Cancel; }

}  // namespace app
