/*
 * A dialog that edits the shared read-back range. FormShow loads the stored address and length
 * into the fields, and the OK button stores them back, masked and clamped.
 */
#include "readback/ReadAddressDialog.h"

#include <algorithm>
#include <cstdio>

#include "kit/IntText.h"

namespace readback {

uint16_t ClampReadLength(int64_t length) {
    // Out-of-range lengths are pulled to the nearest bound, so a stored 0 shows as kMinReadLength.
    return static_cast<uint16_t>(std::clamp(length, kMinReadLength, kMaxReadLength));
}

TSetAddressForm::TSetAddressForm(ReadBackRange& range) : range_(range) {
    Label1.setCaption("设置需要读取的首地址： ");
    Label2.setCaption("设置需要读取的数据长度：  ");
    EditAddr.setText(" 0x00000000");
    SpinEditRD.setRange(kMinReadLength, kMaxReadLength, 16);
    SpinEditRD.setMaxLength(4);
    SpinEditRD.setValue(1024);
    BitBtnOK.setCaption("OK");
    handlers_ += BitBtnOK.clicked.connect([this] { BitBtnOKClick(); });
}

void TSetAddressForm::FormShow() {
    ModalResult = kit::ModalResult::None;
    Label1.setCaption("设置需要读取的首地址： ");
    Label2.setCaption("设置需要读取的数据长度：  ");
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", range_.ReadBackAddress);
    EditAddr.setText(text);
    // The stored length is clamped again before display, so an out-of-range value never reaches
    // the spin edit.
    SpinEditRD.setValue(ClampReadLength(range_.ReadBackLength));
}

void TSetAddressForm::BitBtnOKClick() {
    // The button closes the dialog whether or not the address converts.
    ModalResult = kit::ModalResult::Ok;
    const auto address = static_cast<uint32_t>(kit::StrToInt(EditAddr.text()));
    // The entered address is ANDed with kReadAddressAlign before it is stored.
    range_.ReadBackAddress = address & kReadAddressAlign;
    range_.ReadBackLength = LengthValue();
}

}  // namespace readback
