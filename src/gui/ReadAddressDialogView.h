#pragma once
// The "Specify Read Address" window of the read-address dialog model.
#include <QDialog>

#include "kit/Ui.h"
#include "readback/ReadAddressDialog.h"

namespace gui {

class ReadAddressDialogView : public QDialog {
public:
    // OK's handler runs through a guard on ui, so a typed address that is no
    // number shows the error box; the window closes on OK either way.
    ReadAddressDialogView(readback::TSetAddressForm& form, kit::Ui& ui, QWidget* parent = nullptr);
};

// Shows the dialog modally: Ok when BitBtnOK closed it, Cancel for the
// window's close box.
kit::ModalResult ShowReadAddressDialog(readback::TSetAddressForm& form, kit::Ui& ui, QWidget* parent);

}  // namespace gui
