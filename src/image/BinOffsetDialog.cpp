#include "image/BinOffsetDialog.h"

#include "image/Checksum.h"
#include "kit/IntText.h"

namespace image {

TFormOfsAddr::TFormOfsAddr() {
    Label1.setCaption(kLabelText);
    EditOfsAddr.setText(kDesignText);
    handlers_ += BitBtn1.clicked.connect([this] { BitBtn1Click(); });
}

void TFormOfsAddr::FormShow(uint32_t flashStart) {
    flashStart_ = flashStart;
    Label1.setCaption(kLabelText);
    BinOffset = 0;
    ConvertError.reset();
    ModalResult = kit::ModalResult::None;
    EditOfsAddr.setText(Hex8(flashStart));
}

void TFormOfsAddr::BitBtn1Click() {
    ModalResult = kit::ModalResult::Ok;
    try {
        // A typed address below FlashStart wraps round, as the 32-bit field does;
        // the load then finds no room and cuts the whole file.
        BinOffset = static_cast<uint32_t>(kit::StrToInt(EditOfsAddr.text())) - flashStart_;
    } catch (const kit::ConvertError& error) {
        ConvertError = error.what();
    }
}

}  // namespace image
