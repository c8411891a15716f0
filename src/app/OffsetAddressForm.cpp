/*
 * The constructor wires OK; FormShow resets the result for a flash start; OK converts the typed
 * address.
 */
#include "app/OffsetAddressForm.h"

#include "image/BinOffset.h"

namespace app {

TFormOfsAddr::TFormOfsAddr() {
    Label1.setCaption(kLabelText);
    EditOfsAddr.setText(kDesignText);
    BitBtn1.onClick = [this] { BitBtn1Click(); };
}

void TFormOfsAddr::FormShow(uint32_t flashStart) {
    flashStart_ = flashStart;
    Label1.setCaption(kLabelText);
    BinOffset = 0;
    ConvertError.reset();
    ModalResult = kit::ModalResult::None;
    EditOfsAddr.setText(image::BinAddressText(flashStart));
}

void TFormOfsAddr::BitBtn1Click() {
    ModalResult = kit::ModalResult::Ok;
    // The base is the flashStart_ from the last FormShow, so FormShow must run before OK.
    const image::BinOffsetResult result = image::BinOffsetFromText(EditOfsAddr.text(), flashStart_);
    BinOffset = result.offset;
    ConvertError = result.error;
}

}  // namespace app
