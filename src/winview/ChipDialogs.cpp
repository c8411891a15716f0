// The chip selection window (the series list and the types of the selected
// series side by side, the chosen type's edit below them, OK and Cancel)
// and the HC32F46x protection window (the protection level, data
// encryption, the security code with its caption, OK and Cancel).
#include <algorithm>

#include "winview/Dialogs.h"
#include "winview/ModelDialog.h"
// After the Windows headers.
#include <uxtheme.h>

namespace winview {

namespace {

constexpr int kMargin = 14, kGap = 14;
constexpr int kListWidth = 180, kListHeight = 236;  // the twelve series without a scroll bar
constexpr int kButtonWidth = 90, kButtonHeight = 26;
constexpr DWORD kLabel = SS_NOPREFIX | SS_CENTERIMAGE;
constexpr DWORD kList = WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
constexpr DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;

}  // namespace

kit::ModalResult ShowChipSelection(app::THC32xChipSelFm& m, const Invoker& invoke, HWND owner) {
    ModelDialog d(
        owner, app::THC32xChipSelFm::kCaption, invoke, [&m] { return m.ModalResult; }, &m.BitBtnCancel);
    const int right = kMargin + kListWidth + kGap;
    const int width = right + kListWidth + kMargin;
    int y = 10;
    d.binder().bind(d.make(L"STATIC", kLabel, kMargin, y, kListWidth, 18), m.LabelSeries);
    d.binder().bind(d.make(L"STATIC", kLabel, right, y, kListWidth, 18), m.LabelChips);
    y += 20;
    HWND series = d.make(L"LISTBOX", kList, kMargin, y, kListWidth, kListHeight, 0, WS_EX_CLIENTEDGE);
    HWND types = d.make(L"LISTBOX", kList, right, y, kListWidth, kListHeight, 0, WS_EX_CLIENTEDGE);
    d.binder().bind(series, m.ListBoxSeries);
    d.binder().bind(types, m.ListBoxChips);
    y += kListHeight + 8;
    d.binder().bind(d.make(L"STATIC", kLabel, kMargin, y, 96, 24), m.LabelSelected);
    d.binder().bind(d.make(L"EDIT", kEdit, kMargin + 100, y, width - 2 * kMargin - 100, 24, 0, WS_EX_CLIENTEDGE),
                    m.EditSelChip);
    y += 24 + 12;
    d.binder().bind(d.make(L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, width - kMargin - 2 * kButtonWidth - 6, y,
                           kButtonWidth, kButtonHeight, IDOK),
                    m.BitBtnOK);
    d.binder().bind(d.make(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, width - kMargin - kButtonWidth, y, kButtonWidth,
                           kButtonHeight, IDCANCEL),
                    m.BitBtnCancel);
    return d.run(width, y + kButtonHeight + 12, series);
}

kit::ModalResult ShowProtection(app::THC32xOptSetFrm& m, const Invoker& invoke, HWND owner) {
    ModelDialog d(
        owner, app::THC32xOptSetFrm::kCaption, invoke, [&m] { return m.ModalResult; }, &m.BitBtnNO);
    // Room for a whole code of twelve pairs of the widest digits.
    constexpr int kCaptionWidth = 130, kCodeWidth = 270;
    const int width = kMargin + kCaptionWidth + 4 + kCodeWidth + kMargin;
    int y = 12;
    const int levels = static_cast<int>(m.RadioGroupROP.items().size());
    const int groupHeight = 24 + 22 * std::max(levels, 1);
    // The classic group box draws its frame alone (the themed one fills
    // its rectangle, over the radio buttons inside it).
    HWND level =
        d.make(L"BUTTON", BS_GROUPBOX | WS_GROUP | WS_CLIPSIBLINGS, kMargin, y, width - 2 * kMargin, groupHeight);
    SetWindowTheme(level, L"", L"");
    d.binder().bind(level, m.RadioGroupROP, 1);
    y += groupHeight + 8;
    d.binder().bind(d.make(L"BUTTON", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, kMargin, y, width - 2 * kMargin, 22),
                    m.ChkBoxEnCryp);
    y += 22 + 8;
    HWND caption = d.make(L"STATIC", kLabel, kMargin, y, kCaptionWidth, 24);
    HWND code = d.make(L"EDIT", kEdit, kMargin + kCaptionWidth + 4, y, kCodeWidth, 24, 0, WS_EX_CLIENTEDGE);
    d.binder().bind(caption, m.LabelSecuKey);
    d.binder().bind(code, m.EditSecuKey);
    y += 24 + 12;
    HWND ok = d.make(L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, width - kMargin - 2 * kButtonWidth - 6, y, kButtonWidth,
                     kButtonHeight, IDOK);
    d.binder().bind(ok, m.BitBtnOK);
    d.binder().bind(d.make(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, width - kMargin - kButtonWidth, y, kButtonWidth,
                           kButtonHeight, IDCANCEL),
                    m.BitBtnNO);
    return d.run(width, y + kButtonHeight + 12, ok);
}

}  // namespace winview
