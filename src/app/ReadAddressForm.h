#pragma once
// The "Read Address" dialog: shows the stored read range and stores the
// typed one (readback::SetReadRange).
#include <cstdint>
#include <string>

#include "kit/Controls.h"
#include "kit/Ui.h"
#include "readback/ReadRange.h"

namespace app {

class TSetAddressForm : public kit::DialogModel {
public:
    static constexpr const char* kCaption = "Specify Read Address";
    static constexpr int kWidth = 375;  // outer size
    static constexpr int kHeight = 223;
    static constexpr const char* kDialogName = "TSetAddressForm";
    // The lengths the spin edit takes (it pulls others into them).
    static constexpr int64_t kMinLength = readback::kMinReadLength;
    static constexpr int64_t kMaxLength = readback::kMaxReadLength;

    explicit TSetAddressForm(readback::ReadBackRange& range);
    std::string dialogName() const override { return kDialogName; }

    // ---- handlers ----
    // Shows the stored range.
    void FormShow();
    // Stores the typed range. Throws kit::ConvertError for an address that
    // is not a number; the range then keeps its previous values.
    void BitBtnOKClick();

    // The spin edit's value as the dialog reads it: pulled into 16..4096.
    uint16_t LengthValue() const { return readback::ClampReadLength(SpinEditRD.value()); }

    // ---- controls ----
    kit::Label Label1{"Label1"};
    kit::Edit EditAddr{"EditAddr"};
    kit::Label Label2{"Label2"};
    kit::SpinEdit SpinEditRD{"SpinEditRD"};
    kit::Button BitBtnOK{"BitBtnOK"};

    // Ok once BitBtnOK was pressed; None when the window was closed without it.
    kit::ModalResult ModalResult = kit::ModalResult::None;

private:
    kit::Connections handlers_;  // its controls run its handlers
    readback::ReadBackRange& range_;
};

}  // namespace app
