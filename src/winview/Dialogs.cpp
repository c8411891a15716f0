#include "winview/Dialogs.h"

#include "kit/Guard.h"
#include "winview/WinUi.h"

namespace winview {

namespace {

// A factory for WinUi that shows a model of type M with show.
template <class M>
WinUi::DialogFactory Factory(const Invoker& invoke, kit::ModalResult (*show)(M&, const Invoker&, HWND)) {
    return [invoke, show](kit::DialogModel& dialog, HWND owner) {
        auto* model = dynamic_cast<M*>(&dialog);
        return model ? show(*model, invoke, owner) : kit::ModalResult::Cancel;
    };
}

}  // namespace

void RegisterDialogs(WinUi& ui) {
    // The dialogs' handlers run inside the own message loop of a modal
    // window, where no handler of the main window catches what they throw.
    Invoker guarded = [&ui](const std::function<void()>& handler) { kit::Guard(ui).run(handler); };
    ui.registerDialog("THC32xChipSelFm", Factory<app::THC32xChipSelFm>(guarded, ShowChipSelection));
    ui.registerDialog("THC32xOptSetFrm", Factory<app::THC32xOptSetFrm>(guarded, ShowProtection));
    ui.registerDialog(app::TFormOfsAddr::kDialogName, Factory<app::TFormOfsAddr>(guarded, ShowBinOffset));
    ui.registerDialog(app::TSetAddressForm::kDialogName, Factory<app::TSetAddressForm>(guarded, ShowReadAddress));
    ui.passwordDialog = AskPassword;
    ui.aboutBox = ShowAboutBox;
}

}  // namespace winview
