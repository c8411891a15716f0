#pragma once
// The Qt window of the binary offset dialog (app::TFormOfsAddr).
#include "kit/Ui.h"

class QWidget;

namespace gui {

// Shows the dialog modally over parent. OK hands the typed text to the
// model and runs its BitBtn1Click; closing the window otherwise is Cancel.
// A model of another kind is answered Cancel.
kit::ModalResult RunBinOffsetDialog(kit::DialogModel& dialog, QWidget* parent);

}  // namespace gui
