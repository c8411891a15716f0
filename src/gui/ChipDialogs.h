#pragma once
// The Qt windows of the chip selection and protection dialog models.
#include <QWidget>

#include "app/ChipSelectionForm.h"
#include "app/ProtectionForm.h"
#include "gui/Binder.h"
#include "kit/Ui.h"

namespace gui {

class QtUi;

// Each shows the model's window modally on parent and returns its result;
// the model's handlers run through invoke.
kit::ModalResult ShowChipSelection(app::THC32xChipSelFm& model, const Invoker& invoke, QWidget* parent);
kit::ModalResult ShowProtection(app::THC32xOptSetFrm& model, const Invoker& invoke, QWidget* parent);

// Makes ui show the two dialogs, their handlers guarded by ui's error box.
void RegisterChipDialogs(QtUi& ui);

}  // namespace gui
