// The two address dialogs: where a binary object file's first byte goes,
// and which range of the chip a read-back reads.
#include "winview/Dialogs.h"
#include "winview/ModelDialog.h"

namespace winview {

namespace {

constexpr int kButtonWidth = 90, kButtonHeight = 26;
constexpr DWORD kLabel = SS_NOPREFIX | SS_CENTERIMAGE;
constexpr DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;

}  // namespace

kit::ModalResult ShowBinOffset(app::TFormOfsAddr& m, const Invoker& invoke, HWND owner) {
    ModelDialog d(
        owner, app::TFormOfsAddr::kCaption, invoke, [&m] { return m.ModalResult; }, nullptr);
    constexpr int kWidth = 352;
    // The model leaves its button's caption to the window.
    if (m.BitBtn1.caption().empty()) m.BitBtn1.setCaption("OK");
    d.binder().bind(d.make(L"STATIC", kLabel, 12, 14, 190, 24), m.Label1);
    HWND edit = d.make(L"EDIT", kEdit, 206, 14, 134, 24, 0, WS_EX_CLIENTEDGE);
    d.binder().bind(edit, m.EditOfsAddr);
    d.binder().bind(d.make(L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, kWidth - 12 - kButtonWidth, 52, kButtonWidth,
                           kButtonHeight, IDOK),
                    m.BitBtn1);
    return d.run(kWidth, 52 + kButtonHeight + 12, edit);
}

kit::ModalResult ShowReadAddress(app::TSetAddressForm& m, const Invoker& invoke, HWND owner) {
    ModelDialog d(
        owner, app::TSetAddressForm::kCaption, invoke, [&m] { return m.ModalResult; }, nullptr);
    // The window's outer size is the model's; its client area is that
    // without a dialog frame and caption.
    constexpr int kWidth = app::TSetAddressForm::kWidth - 16, kHeight = app::TSetAddressForm::kHeight - 39;
    constexpr int kCaptionWidth = 180, kFieldLeft = 24 + kCaptionWidth + 6;
    d.binder().bind(d.make(L"STATIC", kLabel, 24, 24, kCaptionWidth, 24), m.Label1);
    HWND edit = d.make(L"EDIT", kEdit, kFieldLeft, 24, kWidth - 24 - kFieldLeft, 24, 0, WS_EX_CLIENTEDGE);
    d.binder().bind(edit, m.EditAddr);
    d.binder().bind(d.make(L"STATIC", kLabel, 24, 62, kCaptionWidth, 24), m.Label2);
    d.binder().bind(d.makeSpin(kFieldLeft, 62, kWidth - 24 - kFieldLeft, 24), m.SpinEditRD);
    d.binder().bind(d.make(L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, (kWidth - kButtonWidth) / 2,
                           kHeight - 16 - kButtonHeight, kButtonWidth, kButtonHeight, IDOK),
                    m.BitBtnOK);
    return d.run(kWidth, kHeight, edit);
}

}  // namespace winview
