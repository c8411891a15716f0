// The password prompt: the prompt, a hidden-text edit, OK and Cancel; a
// small model of its own.
#include "app/AppTitle.h"
#include "kit/Controls.h"
#include "winview/Dialogs.h"
#include "winview/ModelDialog.h"

namespace winview {

// Returns the typed text only when the dialog ends with Ok; Cancel or any other ending gives
// nullopt, so an empty password and a cancelled prompt can be told apart.
std::optional<std::string> AskPassword(const std::string& prompt, HWND owner) {
    kit::ModalResult result = kit::ModalResult::None;
    kit::Label caption{"PasswordPrompt"};
    kit::Edit typed{"PasswordEdit"};
    kit::Button ok{"OK"}, cancel{"Cancel"};
    caption.setCaption(prompt);
    ok.setCaption("OK");
    cancel.setCaption("Cancel");
    kit::Connections answers;
    // The clicks only record a result; the lambda given to ModelDialog reads the same variable
    // back.
    answers += ok.clicked.connect([&result] { result = kit::ModalResult::Ok; });
    answers += cancel.clicked.connect([&result] { result = kit::ModalResult::Cancel; });
    // The invoker runs each handler at once on the calling thread rather than queueing it.
    ModelDialog d(
        owner, app::kAppTitle, [](const std::function<void()>& handler) { handler(); }, [&result] { return result; },
        &cancel);
    constexpr int kWidth = 340;
    d.binder().bind(d.make(L"STATIC", SS_NOPREFIX, 12, 12, kWidth - 24, 36), caption);
    HWND edit =
        d.make(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, 12, 52, kWidth - 24, 24, 0, WS_EX_CLIENTEDGE);
    d.binder().bind(edit, typed);
    // OK is placed 186 from the right edge, so the two 90-wide buttons sit 6 apart and end 12
    // inside: OK spans 142 to 232 and Cancel 238 to 328 in the 340-wide dialog.
    d.binder().bind(d.make(L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, kWidth - 12 - 186, 88, 90, 26, IDOK), ok);
    d.binder().bind(d.make(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, kWidth - 12 - 90, 88, 90, 26, IDCANCEL), cancel);
    if (d.run(kWidth, 126, edit) != kit::ModalResult::Ok) return std::nullopt;
    return typed.text();
}

}  // namespace winview
