#pragma once
// The Win32 windows of the form's dialog models, the about box and the
// password prompt, and the one call that makes a WinUi show them.
#include <optional>
#include <string>

#include "app/ChipSelectionForm.h"
#include "app/OffsetAddressForm.h"
#include "app/ProtectionForm.h"
#include "app/ReadAddressForm.h"
#include "kit/Ui.h"
#include "winview/Binder.h"
#include "winview/Win32.h"

namespace winview {

class WinUi;

// Each shows the model's window modally over owner and returns its result;
// the model's handlers run through invoke.
kit::ModalResult ShowChipSelection(app::THC32xChipSelFm& model, const Invoker& invoke, HWND owner);
kit::ModalResult ShowProtection(app::THC32xOptSetFrm& model, const Invoker& invoke, HWND owner);
// OK hands the typed text to the model and runs its BitBtn1Click; closing
// the window otherwise is Cancel.
kit::ModalResult ShowBinOffset(app::TFormOfsAddr& model, const Invoker& invoke, HWND owner);
// OK closes the window even when its handler refused the address (the
// guard shows why).
kit::ModalResult ShowReadAddress(app::TSetAddressForm& model, const Invoker& invoke, HWND owner);

// The about box: a picture of a chip in its socket, the product and
// version lines, OK. Centred on the screen.
void ShowAboutBox(HWND owner);
// A prompt with a hidden-text edit; nothing when cancelled.
std::optional<std::string> AskPassword(const std::string& prompt, HWND owner);

// Makes ui show the dialogs above, their handlers guarded by ui's error box.
void RegisterDialogs(WinUi& ui);

}  // namespace winview
