/*
 * Models a dialog that edits a read-back range held by reference. FormShow loads the stored
 * address and the clamped length, and OK writes the typed pair back through
 * readback::SetReadRange.
 */
#include "app/ReadAddressForm.h"

namespace app {

using readback::kMaxReadLength;
using readback::kMinReadLength;

TSetAddressForm::TSetAddressForm(readback::ReadBackRange& range) : range_(range) {
    Label1.setCaption("设置需要读取的首地址： ");
    Label2.setCaption("设置需要读取的数据长度：  ");
    EditAddr.setText(" 0x00000000");
    // The length moves in steps of 16 between the read limits, and at most four characters can be
    // typed.
    SpinEditRD.setRange(kMinReadLength, kMaxReadLength, 16);
    SpinEditRD.setMaxLength(4);
    SpinEditRD.setValue(1024);
    BitBtnOK.setCaption("OK");
    BitBtnOK.onClick = [this] { BitBtnOKClick(); };
}

void TSetAddressForm::FormShow() {
    ModalResult = kit::ModalResult::None;
    Label1.setCaption("设置需要读取的首地址： ");
    Label2.setCaption("设置需要读取的数据长度：  ");
    EditAddr.setText(readback::ReadAddressText(range_));
    SpinEditRD.setValue(readback::ClampReadLength(range_.ReadBackLength));
}

void TSetAddressForm::BitBtnOKClick() {
    // The button closes the dialog whether or not the address converts.
    ModalResult = kit::ModalResult::Ok;
    readback::SetReadRange(range_, EditAddr.text(), SpinEditRD.value());
}

}  // namespace app
