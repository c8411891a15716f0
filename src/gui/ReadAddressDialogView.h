#pragma once
// The "Specify Read Address" window of the read-address dialog model.
#include <QDialog>

#include "app/ReadAddressForm.h"
#include "kit/Ui.h"

namespace gui {

class ReadAddressDialogView : public QDialog {
public:
    // OK's handler runs through a guard on ui, so a typed address that is no
    // number shows the error box; the window closes on OK either way.
    ReadAddressDialogView(app::TSetAddressForm& form, kit::Ui& ui, QWidget* parent = nullptr);
};

// Shows the dialog modally: Ok when BitBtnOK closed it, Cancel for the
// window's close box.
kit::ModalResult ShowReadAddressDialog(app::TSetAddressForm& form, kit::Ui& ui, QWidget* parent);

}  // namespace gui
