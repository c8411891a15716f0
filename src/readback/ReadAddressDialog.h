#pragma once
// "Read Address": the range the operator asks for and the dialog that sets
// it. The range keeps its values for the life of the program, so the dialog
// shows the last values used.
#include <cstdint>
#include <string>

#include "kit/Controls.h"
#include "kit/Ui.h"

namespace readback {

constexpr int64_t kMinReadLength = 16;
constexpr int64_t kMaxReadLength = 4096;
constexpr uint32_t kReadAddressAlign = 0xFFFFFFF0u;  // the address's low four bits are cleared

struct ReadBackRange {
    uint32_t ReadBackAddress = 0;  // a multiple of 16 once set
    uint16_t ReadBackLength = 0;   // 16..4096 once set; 0 until the dialog was confirmed
};

// A length pulled into 16..4096.
uint16_t ClampReadLength(int64_t length);

class TSetAddressForm : public kit::DialogModel {
public:
    static constexpr const char* kCaption = "Specify Read Address";
    static constexpr int kWidth = 375;  // outer size
    static constexpr int kHeight = 223;
    static constexpr const char* kDialogName = "TSetAddressForm";

    explicit TSetAddressForm(ReadBackRange& range);
    std::string dialogName() const override { return kDialogName; }

    // ---- handlers ----
    // Shows the stored range.
    void FormShow();
    // Stores the typed range. Throws kit::ConvertError for an address that
    // is not a number; the range then keeps its previous values.
    void BitBtnOKClick();

    // The spin edit's value as the dialog reads it: pulled into 16..4096.
    uint16_t LengthValue() const { return ClampReadLength(SpinEditRD.value()); }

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
    ReadBackRange& range_;
};

}  // namespace readback
