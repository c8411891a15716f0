#pragma once
// The Qt windows of the chip selection and protection dialog models.
#include <QWidget>

#include "chips/ChipSelectionDialog.h"
#include "chips/ProtectionDialog.h"
#include "gui/Binder.h"
#include "kit/Ui.h"

namespace gui {

class QtUi;

// Each shows the model's window modally on parent and returns its result;
// the model's handlers run through invoke.
kit::ModalResult ShowChipSelection(chips::THC32xChipSelFm& model, const Invoker& invoke, QWidget* parent);
kit::ModalResult ShowProtection(chips::THC32xOptSetFrm& model, const Invoker& invoke, QWidget* parent);

// Makes ui show the two dialogs, their handlers guarded by ui's error box.
void RegisterChipDialogs(QtUi& ui);

}  // namespace gui
