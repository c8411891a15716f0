// Where the main window's controls sit, in the 96-DPI layout (scaled for
// the window's monitor). Positions and sizes are the view's own; the texts,
// states and order come from the form model.
#include <algorithm>
#include <string_view>

#include "winview/MainWindow.h"

namespace winview {

namespace {

// Client area of the 96-DPI layout. The log column ends at 417 + 464 = 881, which leaves 8 px to
// the right edge.
constexpr int kClientWidth = 889;
constexpr int kClientHeight = 572;
// The bar's buttons are 26 high at y = 2, so 2 px stay free above and below them.
constexpr int kButtonBarHeight = 30;
// Space taken from the view tabs only while the warning line is visible.
constexpr int kWarningHeight = 22;
constexpr int kSpinWidth = 86;
constexpr int kNumberEditWidth = 92;

// Group boxes lack WS_TABSTOP, so Tab skips them. For the drop-down lists the height passed to
// make is that of the open list, so a height of 200 is not the height of the field.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kChild | SS_NOPREFIX | SS_CENTERIMAGE;
constexpr DWORD kCheck = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kPush = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kGroup = kChild | BS_GROUPBOX;
constexpr DWORD kEdit = kChild | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kDropDown = kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

// The width a caption needs in the house font at a DPI.
int TextWidth(HWND window, const std::string& text, UINT dpi) {
    // The house font is selected for the measurement and the old one put back before the DC is
    // released. The caption is measured in its UTF-16 form.
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, HouseFont(dpi));
    const std::wstring wide = Wide(text);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size.cx;
}

}  // namespace

// Moves nothing. It records the unscaled rectangle so that relayout can always rescale from the
// 96-DPI numbers.
HWND MainWindow::place(HWND control, int left, int top, int width, int height) {
    placements_.push_back({control, RECT{left, top, left + width, top + height}});
    return control;
}

// A BUTTON with the BS_GROUPBOX type is made by CreateGroupBox with the type bits stripped and is
// listed in groupBoxes_. Captions made without a model are placed but stay out of controls_, so
// controlOf cannot find them.
HWND MainWindow::make(HWND parent, const wchar_t* windowClass, DWORD style, int left, int top, int width, int height,
                      const kit::Control* model, DWORD exStyle) {
    const bool groupBox = (style & BS_TYPEMASK) == BS_GROUPBOX && std::wstring_view(windowClass) == L"BUTTON";
    const RECT at = ScaledRect(left, top, width, height, dpi_);
    HWND control = groupBox ? CreateGroupBox(parent, at, style & ~static_cast<DWORD>(BS_TYPEMASK))
                            : CreateControl(parent, windowClass, style, at, L"", exStyle);
    if (groupBox) groupBoxes_.push_back(control);
    if (model) controls_[model] = control;
    return place(control, left, top, width, height);
}

// The edit, not the up-down, stands for the model in controls_. The spin flag makes relayout move
// both through PlaceSpinEdit.
SpinEditControls MainWindow::makeSpin(HWND parent, int left, int top, int width, int height,
                                      const kit::Control& model) {
    const SpinEditControls spin = CreateSpinEdit(parent, ScaledRect(left, top, width, height, dpi_));
    controls_[&model] = spin.edit;
    placements_.push_back({spin.edit, RECT{left, top, left + width, top + height}, true, spin.upDown});
    return spin;
}

// TabCtrl_AdjustRect with FALSE shrinks the tab control's client rectangle to its display area
// below the tab strip. It only fits when the tabs already have their size, which is why relayout
// calls this after moving viewTabs_.
void MainWindow::placePages(HWND tabs, const std::vector<HWND>& pages) {
    RECT area{};
    GetClientRect(tabs, &area);
    TabCtrl_AdjustRect(tabs, FALSE, &area);
    for (HWND page : pages)
        SetWindowPos(page, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOACTIVATE);
}

// Sizes the frame to the scaled client area, then moves the placed controls, the button bar, the
// status bar, the warning line and the view tabs, then refits the pages.
void MainWindow::relayout() {
    RECT frame{0, 0, Scaled(kClientWidth, dpi_), Scaled(kClientHeight, dpi_)};
    AdjustWindowRectExForDpi(&frame, GetWindowLongW(window_, GWL_STYLE), TRUE, GetWindowLongW(window_, GWL_EXSTYLE),
                             dpi_);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame as the system computes it may differ from the one it draws
    // (a menu bar that wraps, a menu that keeps the system's DPI): the
    // window is sized again by what its client area came to.
    RECT client{};
    GetClientRect(window_, &client);
    // If a wrapped menu bar left the client area 20 px shorter than asked, taller is 20 and the
    // frame is made 20 px taller.
    const int wider = Scaled(kClientWidth, dpi_) - client.right;
    const int taller = Scaled(kClientHeight, dpi_) - client.bottom;
    if (wider != 0 || taller != 0)
        SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left + wider, frame.bottom - frame.top + taller,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    for (const Placement& p : placements_) {
        // The stored RECT holds right and bottom, so width and height are recovered by subtraction
        // before scaling.
        const RECT at = ScaledRect(p.at.left, p.at.top, p.at.right - p.at.left, p.at.bottom - p.at.top, dpi_);
        if (p.spin)
            PlaceSpinEdit({p.window, p.upDown}, at);
        else
            MoveWindow(p.window, at.left, at.top, at.right - at.left, at.bottom - at.top, TRUE);
    }
    // The buttons are laid out again because their widths depend on caption extents measured at
    // the new DPI.
    layoutButtonBar();
    MoveWindow(buttonBar_, 0, 0, Scaled(kClientWidth, dpi_), Scaled(kButtonBarHeight, dpi_), TRUE);
    // The status bar at the bottom; the warning line right on it while it
    // shows; the pages take the rest.
    SendMessageW(status_, WM_SIZE, 0, 0);
    // The status bar has just sized itself to its parent on WM_SIZE; its height is read back here.
    RECT bar{};
    GetWindowRect(status_, &bar);
    // At 96 DPI with a 22-px status bar, statusTop is 550. A visible warning line spans 528 to
    // 550, and the view tabs run from 30 with a height of 498.
    const int statusTop = Scaled(kClientHeight, dpi_) - (bar.bottom - bar.top);
    const bool warning = form_.Controls.Status.WarningLine.visible();
    const int warningHeight = warning ? Scaled(kWarningHeight, dpi_) : 0;
    MoveWindow(warning_, Scaled(6, dpi_), statusTop - warningHeight, Scaled(kClientWidth - 12, dpi_), warningHeight,
               TRUE);
    const int top = Scaled(kButtonBarHeight, dpi_);
    MoveWindow(viewTabs_, 0, top, Scaled(kClientWidth, dpi_), statusTop - warningHeight - top, TRUE);
    // The pages are refitted after the tab controls have moved, because placePages reads their new
    // size.
    for (const auto& [tabs, pages] : tabPages_) placePages(tabs, pages);
    InvalidateRect(window_, nullptr, TRUE);
}

void MainWindow::layoutButtonBar() {
    // The shown buttons side by side, as wide as their captions.
    int x = Scaled(4, dpi_);
    // Skips hidden models and models with no window. With a 40-px caption at 96 DPI a button is 58
    // wide, and the next one starts at 4 + 58 + 1 = 63.
    for (kit::Button* model : form_.Controls.Buttons.All()) {
        HWND button = controlOf(*model);
        if (!button || !model->visible()) continue;
        const int width = TextWidth(button, model->caption(), dpi_) + Scaled(18, dpi_);
        MoveWindow(button, x, Scaled(2, dpi_), width, Scaled(kButtonBarHeight - 4, dpi_), TRUE);
        x += width + Scaled(1, dpi_);
    }
}

// viewTabs_, warning_, status_ and buttonBar_ are not in placements_. They start at placeholder or
// scaled rectangles and only relayout gives them their final place.
void MainWindow::build() {
    app::MainForm& f = form_;
    binder_.bind(window_, f.Controls.Menus.MainMenu1);
    buildButtonBar();

    viewTabs_ = CreateControl(window_, WC_TABCONTROLW, kChild | WS_TABSTOP | WS_CLIPCHILDREN,
                              ScaledRect(0, kButtonBarHeight, kClientWidth, 500, dpi_));
    controls_[&f.Controls.Views.ViewPageCtrl] = viewTabs_;
    HWND chipPage = CreatePanel(viewTabs_, RECT{0, 0, 10, 10});
    buildChipPage(chipPage);
    // Tab order of the view: the chip page, then the hex viewer, then the EEP data view, which
    // alone gets the OTP popup menu.
    const std::vector<HWND> pages = {
        chipPage, buildHexPage(viewTabs_, f.Controls.Views.HexViewer, nullptr),
        buildHexPage(viewTabs_, f.Controls.Views.EEPDataView, &f.Controls.Menus.PopupMenuOTP)};
    tabPages_.push_back({viewTabs_, pages});
    placePages(viewTabs_, pages);
    binder_.bind(viewTabs_, f.Controls.Views.ViewPageCtrl, pages);

    warning_ = CreateControl(window_, L"STATIC", kLabel, RECT{0, 0, 10, 10});
    controls_[&f.Controls.Status.WarningLine] = warning_;
    binder_.bind(warning_, f.Controls.Status.WarningLine);
    // The pages give the warning line its room while it shows.
    connections_ += f.Controls.Status.WarningLine.changed.connect(
        [this, shown = f.Controls.Status.WarningLine.visible()]() mutable {
            // shown starts as the visibility at connect time. Other changes of the warning line,
            // such as its text, return here without a relayout, and a real flip simply inverts
            // shown.
            if (shown == form_.Controls.Status.WarningLine.visible()) return;
            shown = !shown;
            relayout();
        });

    // Runs after every group box has been made, so groupBoxes_ is complete here.
    PutGroupBoxesUnder(groupBoxes_);

    status_ = CreateControl(window_, STATUSCLASSNAMEW, kChild, RECT{0, 0, 10, 10});
    controls_[&f.Controls.Status.StatusBar1] = status_;
    binder_.bind(status_, f.Controls.Status.StatusBar1);
}

void MainWindow::buildButtonBar() {
    // Gets its real width back from relayout, and every button in it is moved by layoutButtonBar.
    buttonBar_ = CreatePanel(window_, ScaledRect(0, 0, kClientWidth, kButtonBarHeight, dpi_));
    // A raised frame, as the bar of speed buttons.
    SetWindowLongPtrW(buttonBar_, GWL_EXSTYLE, GetWindowLongPtrW(buttonBar_, GWL_EXSTYLE) | WS_EX_WINDOWEDGE);
    for (kit::Button* model : form_.Controls.Buttons.All()) {
        // Speed buttons take no focus: a Space never presses one.
        HWND button = CreateControl(buttonBar_, L"BUTTON", kChild | BS_PUSHBUTTON, RECT{0, 0, 10, 10});
        controls_[model] = button;
        binder_.bind(button, *model);
        // The bar reflows when a button comes or goes or is renamed.
        connections_ +=
            model->changed.connect([this, model, visible = model->visible(), caption = model->caption()]() mutable {
                // Only a change of visibility or caption reflows the bar; a change of the enabled
                // state does not.
                if (visible == model->visible() && caption == model->caption()) return;
                visible = model->visible();
                caption = model->caption();
                layoutButtonBar();
            });
    }
}

void MainWindow::buildChipPage(HWND page) {
    buildChipGroup(page);
    buildSettingsGroup(page);
    buildCommGroup(page);
    buildLogColumn(page);
}

void MainWindow::buildChipGroup(HWND page) {
    app::ChipGroupControls& c = form_.Controls.Chip;
    // The group spans 6 to 411. Its rows sit at y 30, 60, 86 and 152, all inside its 4 to 184
    // span.
    binder_.bind(make(page, L"BUTTON", kGroup, 6, 4, 405, 180, &c.GroupBoxChip), c.GroupBoxChip);
    binder_.bind(make(page, L"STATIC", kLabel, 16, 30, 66, 24, &c.LabelMCU), c.LabelMCU);
    binder_.bind(make(page, L"EDIT", kEdit, 84, 30, 282, 24, &c.MCUNameEdit, WS_EX_CLIENTEDGE), c.MCUNameEdit);
    binder_.bind(make(page, L"BUTTON", kPush, 370, 29, 34, 26, &c.DevButton), c.DevButton);

    binder_.bind(make(page, L"STATIC", kLabel, 16, 60, 72, 20, &c.LabelFlash), c.LabelFlash);
    binder_.bind(make(page, L"STATIC", kLabel, 90, 60, 100, 20, &c.lbFlashSize), c.lbFlashSize);
    binder_.bind(make(page, L"STATIC", kLabel, 192, 60, 72, 20, &c.LabelEep), c.LabelEep);
    binder_.bind(make(page, L"STATIC", kLabel, 266, 60, 80, 20, &c.lbEEPSize), c.lbEEPSize);
    binder_.bind(make(page, L"BUTTON", kPush, 348, 57, 56, 26, &c.ButtonOpt), c.ButtonOpt);

    // The two radio groups and the baud rate share one row.
    binder_.bind(make(page, L"BUTTON", kGroup, 14, 86, 126, 58, &c.RadioGpVolt), c.RadioGpVolt, 2);
    binder_.bind(make(page, L"BUTTON", kGroup, 146, 86, 126, 58, &c.RadioGroupIF), c.RadioGroupIF, 2);
    binder_.bind(make(page, L"STATIC", kLabel, 280, 92, 124, 20, &c.LabelBDR), c.LabelBDR);
    binder_.bind(make(page, L"COMBOBOX", kDropDown, 280, 114, 124, 200, &c.ComBoxBDR), c.ComBoxBDR);

    int x = 16;
    // The three checks sit at x 16, 144 and 272: each is 124 wide with a 4-px gap.
    for (kit::CheckBox* check : {&c.ChkBoxBlkEr, &c.ChkBoxEnROP, &c.CheckBoxOTP}) {
        binder_.bind(make(page, L"BUTTON", kCheck, x, 152, 124, 22, check), *check);
        x += 128;
    }
}

void MainWindow::buildSettingsGroup(HWND page) {
    app::SettingsGroupControls& s = form_.Controls.SettingsGroup;
    binder_.bind(make(page, L"BUTTON", kGroup, 6, 188, 405, 208, &s.GroupBoxCfg), s.GroupBoxCfg);
    // The tab control spans 14 to 404, inside the group's 6 to 411 span.
    HWND tabs = make(page, WC_TABCONTROLW, kChild | WS_TABSTOP | WS_CLIPCHILDREN, 14, 208, 390, 180, &s.PageControlSet);
    std::vector<HWND> pages;
    // Placeholder rectangles; placePages gives the pages their real size. The order is serial
    // numbers, limits, outputs.
    for (int i = 0; i < 3; ++i) pages.push_back(CreatePanel(tabs, RECT{0, 0, 10, 10}));
    buildSerialNumberPage(pages[0]);
    buildLimitPage(pages[1]);
    buildOutputPage(pages[2]);
    tabPages_.push_back({tabs, pages});
    placePages(tabs, pages);
    binder_.bind(tabs, s.PageControlSet, pages);
}

void MainWindow::buildSerialNumberPage(HWND page) {
    app::SerialNumberControls& n = form_.Controls.SerialNumbers;
    auto addEdit = [&](kit::Edit& model, int row, int column) {
        // Columns at x 8 and 190, rows 26 apart from y 6. Row 3 of column 0 puts the caption at
        // (8, 84) and the edit at (90, 84).
        const int x = column == 0 ? 8 : 190, y = 6 + row * 26;
        // A caption with no model: it gets its text through the bind call that takes it with the
        // edit.
        HWND caption = make(page, L"STATIC", kLabel, x, y, 80, 22);
        binder_.bind(make(page, L"EDIT", kEdit, x + 82, y, kNumberEditWidth, 22, &model, WS_EX_CLIENTEDGE), model,
                     caption);
    };
    addEdit(n.SNEdit1, 0, 0);
    addEdit(n.SNEdit2, 1, 0);
    addEdit(n.SNEdit3, 2, 0);
    addEdit(n.SNEdit4, 3, 0);
    addEdit(n.GainEdit, 0, 1);
    addEdit(n.AddrEdit, 1, 1);
    auto addCheck = [&](kit::CheckBox& model, int row, int column) {
        binder_.bind(make(page, L"BUTTON", kCheck, column == 0 ? 8 : 190, 6 + row * 26, 180, 22, &model), model);
    };
    // The checks share the edits' grid. SNOrderChk in row 4, column 0, lands at y 110, below
    // SNEdit4.
    addCheck(n.CheckBoxSN, 2, 1);
    addCheck(n.ChkBoxPCSN, 3, 1);
    addCheck(n.SNOrderChk, 4, 0);
    addCheck(n.ChkBoxSNDP, 4, 1);
}

void MainWindow::buildLimitPage(HWND page) {
    app::LimitControls& l = form_.Controls.Limits;
    auto check = [&](kit::CheckBox& model, int row) {
        binder_.bind(make(page, L"BUTTON", kCheck, 8, 4 + row * 23, 160, 22, &model), model);
    };
    // captionFirst: the caption stands before the spin edit, else after it.
    auto spin = [&](kit::SpinEdit& model, int row, bool captionFirst) {
        // Rows are 23 apart from y 4. A leading caption is right-aligned in 8 to 166, just left of
        // the spin at 170. A trailing one starts at 264, after the spin ends at 256.
        const int y = 4 + row * 23;
        HWND caption = captionFirst ? make(page, L"STATIC", kLabel | SS_RIGHT, 8, y, 158, 22)
                                    : make(page, L"STATIC", kLabel, 264, y, 100, 22);
        binder_.bind(makeSpin(page, 170, y, kSpinWidth, 22, model), model, caption);
    };
    check(l.CheckBoxCtrl, 0);
    spin(l.SpinEditNum, 1, true);
    check(l.ChkBoxRunSHT, 2);
    // Shares row 2 with ChkBoxRunSHT. The check ends at 168, so the spin at 170 does not overlap
    // it.
    spin(l.SpinEditRTM, 2, false);
    check(l.ChkBoxAuto, 3);
    spin(l.SpinEditIn, 4, true);
    spin(l.SpinEditOut, 5, true);
}

void MainWindow::buildOutputPage(HWND page) {
    app::OutputControls& o = form_.Controls.Outputs;
    // row carries on across both loops: the checks take rows 0 and 1, and the spins take rows 2
    // and 3 at y 58 and 84.
    int row = 0;
    for (kit::CheckBox* model : {&o.ChkBoxVDD, &o.CheckBoxRun}) {
        binder_.bind(make(page, L"BUTTON", kCheck, 8, 6 + row * 26, 200, 22, model), *model);
        ++row;
    }
    for (kit::SpinEdit* model : {&o.SpinEditVddTim, &o.SpinEditRstTim}) {
        HWND caption = make(page, L"STATIC", kLabel, 8, 6 + row * 26, 120, 22);
        binder_.bind(makeSpin(page, 130, 6 + row * 26, kSpinWidth, 22, *model), *model, caption);
        ++row;
    }
    // A radio group to the right of the 8 to 216 column.
    binder_.bind(make(page, L"BUTTON", kGroup, 230, 4, 146, 110, &o.RadioGrpRST), o.RadioGrpRST, 1);
}

void MainWindow::buildCommGroup(HWND page) {
    app::PortGroupControls& p = form_.Controls.Ports;
    binder_.bind(make(page, L"BUTTON", kGroup, 6, 400, 405, 76, &p.GroupBoxCom), p.GroupBoxCom);
    binder_.bind(make(page, L"STATIC", kLabel, 16, 428, 66, 24, &p.LabelDev), p.LabelDev);
    binder_.bind(make(page, L"COMBOBOX", kDropDown, 84, 428, 174, 200, &p.ComboBoxCOM), p.ComboBoxCOM);
    // "刷新列表" lies wholly under "连接设备": only the latter can be reached.
    HWND fresh = make(page, L"BUTTON", kChild | WS_CLIPSIBLINGS | BS_PUSHBUTTON, 266, 430, 65, 25, &p.FreshBtn);
    binder_.bind(fresh, p.FreshBtn);
    // Spans 266 to 403 across and 422 to 457 down, which covers FreshBtn's 266 to 331 by 430 to
    // 455.
    HWND connect = make(page, L"BUTTON", kPush | WS_CLIPSIBLINGS, 266, 422, 137, 35, &p.BitBtnFindDev);
    binder_.bind(connect, p.BitBtnFindDev);
    // Raised to the top of its siblings' z-order. With WS_CLIPSIBLINGS on both buttons, the
    // connect button paints over the covered one.
    SetWindowPos(connect, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void MainWindow::buildLogColumn(HWND page) {
    app::MainForm& f = form_;
    app::LogColumnControls& l = f.Controls.Log;
    // The log column spans x 417 to 881 for the info panel, the memo and the gauges.
    binder_.bind(make(page, L"STATIC", kLabel | SS_CENTER, 417, 6, 464, 30, &l.InfoPanel, WS_EX_STATICEDGE),
                 l.InfoPanel);
    HWND memo = make(page, L"EDIT",
                     kChild | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL, 417,
                     40, 464, 352, &l.InfoMemo, WS_EX_CLIENTEDGE);
    binder_.bind(memo, l.InfoMemo);
    binder_.bindPopup(memo, f.Controls.Menus.PopupMenu2);
    for (protocol::Channel& channel : f.AllChannels()) {
        // One row per channel, 21 px apart from y 396: the channel with index 2 sits at y 438. Its
        // label reads "CH" followed by the channel number's value.
        const int row = static_cast<int>(channel.Number.Index());
        const int y = 396 + row * 21;
        HWND label = make(page, L"STATIC", kLabel, 417, y, 28, 18);
        SetText(label, "CH" + std::to_string(channel.Number.Value()));
        kit::Gauge& gauge = f.GaugeOf(channel.Number);
        // The gauge fills 447 to 881, next to its 28-px label.
        binder_.bind(make(page, PROGRESS_CLASSW, kChild | PBS_SMOOTH, 447, y, 434, 18, &gauge), gauge);
    }
    // Holds the name of the loaded object file; never shown.
    binder_.bind(make(page, L"EDIT", kEdit, 417, 480, 100, 22, &l.ProductEdit, WS_EX_CLIENTEDGE), l.ProductEdit);
}

HWND MainWindow::buildHexPage(HWND tabs, kit::Grid& grid, kit::MenuItem* popup) {
    HWND page = CreatePanel(tabs, RECT{0, 0, 10, 10});
    // An owner-data report list view: it stores no items and asks its owner for each cell's text
    // as it draws, which leaves the rows to the grid's binding.
    HWND view = CreateControl(page, WC_LISTVIEWW,
                              kChild | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                              RECT{0, 0, 10, 10}, L"", WS_EX_CLIENTEDGE);
    controls_[&grid] = view;
    binder_.bind(view, grid);
    if (popup) binder_.bindPopup(view, *popup);
    // The view fills its page.
    struct Fill {
        // WM_SIZE carries the page's new client width and height in lParam. At 96 DPI a 400 by 300
        // page puts the view at (2, 2) with a size of 396 by 296.
        static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR view) {
            if (message == WM_SIZE) {
                const int margin = Scaled(2, WindowDpi(w));
                MoveWindow(reinterpret_cast<HWND>(view), margin, margin, LOWORD(lParam) - 2 * margin,
                           HIWORD(lParam) - 2 * margin, TRUE);
            }
            // Every message, WM_SIZE included, still reaches the page's own handling.
            return DefSubclassProc(w, message, wParam, lParam);
        }
    };
    // The view's handle is the subclass's reference data, so the callback needs no state of its
    // own.
    SetWindowSubclass(page, Fill::Proc, 1, reinterpret_cast<DWORD_PTR>(view));
    return page;
}

}  // namespace winview
