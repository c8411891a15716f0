// The Win32 view: the real main window on a form, driven with the messages
// an operator's clicks and keys send, checked against the form's models.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "app/ChipSelectionForm.h"
#include "app/MainForm.h"
#include "image/IntelHex.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "winview/MainWindow.h"
#include "winview/PumpWindow.h"
#include "winview/Text.h"
#include "winview/WinUi.h"

namespace {

using testing_support::FixedClock;
using testing_support::ScriptedUi;
using testing_support::TempDir;
using winview::WindowText;

using testing_support::PumpUntil;

void Pump(winview::MainWindow& window, DWORD ms = 50) {
    PumpUntil(
        window, [] { return false; }, ms);
}

class WinViewTest : public ::testing::Test {
protected:
    void Start() {
        window.show();
        ASSERT_TRUE(PumpUntil(window, [this] { return window.startupDone(); }));
    }
    HWND Control(const kit::Control& model) {
        HWND control = window.controlOf(model);
        EXPECT_NE(control, nullptr) << model.name();
        return control;
    }
    // A key as the keyboard sends it to the focused control.
    void Key(HWND target, WPARAM key) {
        PostMessageW(target, WM_KEYDOWN, key, 1);
        PostMessageW(target, WM_KEYUP, key, 0xC0000001);
        Pump(window);
    }
    // The next chip selection dialog is answered as an operator typing name.
    void ChooseNext(const std::string& name, size_t series) {
        ui.modalScript.push_back([name, series](kit::DialogModel& dialog) {
            auto& selection = dynamic_cast<app::THC32xChipSelFm&>(dialog);
            EXPECT_TRUE(app::CommitTypedName(selection, name, series));
            return selection.ModalResult;
        });
    }
    static std::string ListText(HWND list, int row, int column) {
        wchar_t text[256] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 256;
        SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        return winview::Narrow(text);
    }

    TempDir dir;
    ScriptedUi ui;
    kit::EventQueue events;
    FixedClock clock;
    app::MainForm form{app::MainFormEnv{ui, events, clock, dir.folder(), testing_support::NoPorts()}};
    winview::MainWindow window{form};
};

TEST_F(WinViewTest, ShowsTheModelsWindow) {
    Start();
    EXPECT_EQ(WindowText(window.handle()), "Rombex200ZOZ Programmer Wizard");
    RECT client{};
    GetClientRect(window.handle(), &client);
    const UINT dpi = winview::WindowDpi(window.handle());
    EXPECT_EQ(client.right, winview::Scaled(889, dpi));
    EXPECT_EQ(client.bottom, winview::Scaled(572, dpi));

    // Hidden tabs are left out; the settings show their second page.
    HWND pages = Control(form.Controls.Views.ViewPageCtrl);
    EXPECT_EQ(TabCtrl_GetItemCount(pages), 2);  // "OTP Data" hidden
    HWND settings = Control(form.Controls.SettingsGroup.PageControlSet);
    EXPECT_EQ(TabCtrl_GetItemCount(settings), 3);
    EXPECT_EQ(TabCtrl_GetCurSel(settings), 1);
    EXPECT_TRUE(IsWindowVisible(settings));
    EXPECT_TRUE(IsWindowVisible(Control(form.Controls.Limits.CheckBoxCtrl)));
    EXPECT_FALSE(IsWindowVisible(Control(form.Controls.SerialNumbers.SNEdit1)));

    EXPECT_FALSE(IsWindowVisible(Control(form.Controls.Buttons.SpdBtnLdPrj)));
    EXPECT_TRUE(IsWindowVisible(Control(form.Controls.Buttons.AutoSpdBtn)));
    EXPECT_EQ(WindowText(Control(form.Controls.Buttons.AutoSpdBtn)), "自动");
    EXPECT_FALSE(IsWindowVisible(Control(form.Controls.Chip.ChkBoxEnROP)));
    EXPECT_FALSE(IsWindowEnabled(Control(form.Controls.Log.Gauge3)));

    // A hint is the control's tooltip.
    HWND erase = Control(form.Controls.Buttons.SpdBtnErase);
    HWND tip = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM found) {
            wchar_t name[64] = {};
            GetClassNameW(w, name, 64);
            if (std::wstring_view(name) != TOOLTIPS_CLASSW) return TRUE;
            *reinterpret_cast<HWND*>(found) = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&tip));
    ASSERT_NE(tip, nullptr);
    wchar_t hint[256] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = GetParent(erase);
    tool.uId = reinterpret_cast<UINT_PTR>(erase);
    tool.lpszText = hint;
    SendMessageW(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(winview::Narrow(hint), form.Controls.Buttons.SpdBtnErase.hint());
    EXPECT_FALSE(form.Controls.Buttons.SpdBtnErase.hint().empty());

    HWND status = Control(form.Controls.Status.StatusBar1);
    wchar_t panel[128] = {};
    SendMessageW(status, SB_GETTEXTW, 3, reinterpret_cast<LPARAM>(panel));
    EXPECT_EQ(winview::Narrow(panel), "联机计数器：0");

    // The warning line shows while there is a warning, and the pages make room.
    HWND warning = Control(form.Controls.Status.WarningLine);
    EXPECT_FALSE(IsWindowVisible(warning));
    form.Warnings.Set(app::WarningSource::ImageOutsideChip, "image holds data outside the chip");
    EXPECT_TRUE(IsWindowVisible(warning));
    EXPECT_EQ(WindowText(warning), "image holds data outside the chip");
    RECT warningAt{}, pagesAt{};
    GetWindowRect(warning, &warningAt);
    GetWindowRect(pages, &pagesAt);
    EXPECT_LE(pagesAt.bottom, warningAt.top);
    form.Warnings.Clear(app::WarningSource::ImageOutsideChip);
    EXPECT_FALSE(IsWindowVisible(warning));
}

// Choosing a chip through its button, loading a HEX file through the open
// button: the controls show what the models now hold, the hex grid's rows
// included; "自动" on a form without units says why it cannot start.
TEST_F(WinViewTest, ChipAndFileReachTheControls) {
    Start();
    ChooseNext("HC32F460PCTB", 4);
    SendMessageW(Control(form.Controls.Chip.DevButton), BM_CLICK, 0, 0);
    EXPECT_EQ(form.Controls.Chip.MCUNameEdit.text(), "HC32F460PCTB");
    EXPECT_EQ(WindowText(Control(form.Controls.Chip.MCUNameEdit)), "HC32F460PCTB");
    EXPECT_EQ(WindowText(Control(form.Controls.Chip.lbFlashSize)), form.Controls.Chip.lbFlashSize.caption());
    EXPECT_EQ(IsWindowVisible(Control(form.Controls.Chip.ButtonOpt)) != FALSE, form.Controls.Chip.ButtonOpt.visible());

    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    const std::string path = (dir.path() / "image.hex").string();
    std::ofstream(path, std::ios::binary) << image::WriteIntelHex(bytes, 0, 0, bytes.size() - 1);
    ui.fileAnswers.push_back({true, path, 1});
    SendMessageW(Control(form.Controls.Buttons.SpdBtnOpen), BM_CLICK, 0, 0);
    Pump(window);
    EXPECT_EQ(ui.texts("open").size(), 1u);
    EXPECT_EQ(WindowText(Control(form.Controls.Log.ProductEdit)), form.Controls.Log.ProductEdit.text());

    const kit::Grid& grid = form.Controls.Views.HexViewer;
    HWND list = Control(grid);
    ASSERT_GT(grid.rowCount(), 1);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), grid.rowCount() - 1);
    for (int column : {0, 1, grid.columnCount() - 1}) EXPECT_EQ(ListText(list, 0, column), grid.cell(1, column));
    EXPECT_EQ(ListText(list, grid.rowCount() - 2, 1), grid.cell(grid.rowCount() - 1, 1));

    // 4 MB of rows: the list holds none of their texts, it asks for the rows
    // it shows, the last one included.
    kit::Grid& big = form.Controls.Views.HexViewer;
    const int rows = 4 * 1024 * 1024 / 16 + 1;
    big.setRowCount(rows);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), rows - 1);
    EXPECT_EQ(ListText(list, rows - 2, 0), big.cell(rows - 1, 0));
    EXPECT_EQ(ListText(list, rows + 5, 0), "");  // past the end: nothing, no fault

    const size_t boxes = ui.shown.size();
    SendMessageW(Control(form.Controls.Buttons.AutoSpdBtn), BM_CLICK, 0, 0);
    ASSERT_GT(ui.shown.size(), boxes);  // offline: a notice, nothing starts
    EXPECT_EQ(ui.shown.back().kind, "information");
}

TEST_F(WinViewTest, ClicksAndTogglesReachTheModel) {
    Start();
    SendMessageW(Control(form.Controls.Buttons.AutoSpdBtn), BM_CLICK, 0, 0);
    EXPECT_EQ(ui.texts("information"), (std::vector<std::string>{"请选择并确认芯片型号！"}));

    // "限制烧写总数" enables the production limit through its handler
    HWND limit = Control(form.Controls.Limits.CheckBoxCtrl);
    HWND count = Control(form.Controls.Limits.SpinEditNum);
    ASSERT_FALSE(IsWindowEnabled(count));
    SendMessageW(limit, BM_CLICK, 0, 0);
    EXPECT_TRUE(form.Controls.Limits.CheckBoxCtrl.checked());
    EXPECT_TRUE(IsWindowEnabled(count));
    // and the other way: the program's change shows in the controls
    form.Controls.Limits.CheckBoxCtrl.setChecked(false);
    EXPECT_EQ(SendMessageW(limit, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_FALSE(IsWindowEnabled(count));

    // A radio button and a drop-down list.
    kit::RadioGroup& volt = form.Controls.Chip.RadioGpVolt;
    HWND box = Control(volt);
    HWND first = GetWindow(box, GW_CHILD);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(WindowText(first), volt.items().at(0));
    SendMessageW(first, BM_CLICK, 0, 0);
    EXPECT_EQ(volt.itemIndex(), 0);

    // Typing in an edit sets the model's text.
    kit::Edit& gain = form.Controls.SerialNumbers.GainEdit;
    SetWindowTextW(Control(gain), L"7");
    EXPECT_EQ(gain.text(), "7");

    // A tab the operator picks shows its page.
    HWND settings = Control(form.Controls.SettingsGroup.PageControlSet);
    TabCtrl_SetCurSel(settings, 0);
    NMHDR change{settings, 0, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(GetParent(settings), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(form.Controls.SettingsGroup.PageControlSet.activePage(), &form.Controls.SettingsGroup.TabSheet1);
    EXPECT_TRUE(IsWindowVisible(Control(gain)));
    EXPECT_FALSE(IsWindowVisible(Control(form.Controls.Limits.CheckBoxCtrl)));
}

// The window sees Space and Enter first: an edit keeps them (the text gets
// the space), the read-only log does not, and there Space starts.
TEST_F(WinViewTest, SpaceStartsOnlyOutsideTheSettings) {
    Start();
    SetForegroundWindow(window.handle());
    const auto starts = [this] { return ui.texts("information").size(); };

    using K = kit::ControlKind;
    const std::pair<const kit::Control*, K> kinds[] = {
        {&form.Controls.SerialNumbers.SNEdit1, K::Edit},
        {&form.Controls.Outputs.SpinEditVddTim, K::SpinEdit},
        {&form.Controls.Chip.ChkBoxBlkEr, K::CheckBox},
        {&form.Controls.Ports.ComboBoxCOM, K::ComboBox},
        {&form.Controls.Log.InfoMemo, K::Memo},
        {&form.Controls.Views.HexViewer, K::Grid},
        {&form.Controls.Log.Gauge1, K::Gauge},
        {&form.Controls.Ports.FreshBtn, K::Button},
        {&form.Controls.Chip.RadioGpVolt, K::RadioGroup},
    };
    for (const auto& [model, kind] : kinds) {
        const kit::FocusedControl focus = window.binder().describe(Control(*model));
        EXPECT_EQ(focus.Kind, kind) << model->name();
        EXPECT_EQ(focus.Name, model->name());
    }
    EXPECT_EQ(window.binder().describe(window.handle()).Kind, K::Window);

    // A spin edit keeps Space and Enter (the digits-only edit refuses the
    // space); nothing starts.
    kit::SpinEdit& spin = form.Controls.Limits.SpinEditRTM;
    HWND edit = Control(spin);
    SetFocus(edit);
    ASSERT_EQ(GetFocus(), edit);
    const std::string before = spin.text();
    Key(edit, VK_SPACE);
    EXPECT_EQ(starts(), 0u);
    EXPECT_EQ(spin.text(), before);
    Key(edit, '1');
    Key(edit, VK_RETURN);
    EXPECT_EQ(starts(), 0u);

    // An edit types the space; nothing starts.
    HWND settings = Control(form.Controls.SettingsGroup.PageControlSet);
    TabCtrl_SetCurSel(settings, 0);
    NMHDR change{settings, 0, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(GetParent(settings), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&change));
    kit::Edit& sn = form.Controls.SerialNumbers.SNEdit1;
    HWND snEdit = Control(sn);
    if (!IsWindowEnabled(snEdit)) SendMessageW(Control(form.Controls.SerialNumbers.CheckBoxSN), BM_CLICK, 0, 0);
    ASSERT_TRUE(IsWindowEnabled(snEdit));
    SetFocus(snEdit);
    ASSERT_EQ(GetFocus(), snEdit);
    SendMessageW(snEdit, EM_SETSEL, 0, -1);
    Key(snEdit, VK_SPACE);
    EXPECT_EQ(starts(), 0u);
    EXPECT_EQ(WindowText(snEdit), sn.text());
    Key(snEdit, VK_RETURN);
    EXPECT_EQ(starts(), 0u);

    HWND memo = Control(form.Controls.Log.InfoMemo);
    SetFocus(memo);
    ASSERT_EQ(GetFocus(), memo);
    Key(memo, VK_SPACE);
    EXPECT_EQ(starts(), 1u);
}

TEST_F(WinViewTest, MenusCarryTheirShortcutsAndHiddenItems) {
    Start();
    window.binder().showPending();
    HMENU bar = GetMenu(window.handle());
    ASSERT_NE(bar, nullptr);
    std::map<std::string, std::string> items;  // caption -> shortcut
    for (int top = 0; top < GetMenuItemCount(bar); ++top) {
        HMENU menu = GetSubMenu(bar, top);
        for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
            wchar_t text[128] = {};
            GetMenuStringW(menu, i, text, 128, MF_BYPOSITION);
            const std::string caption = winview::Narrow(text);
            const size_t tab = caption.find('\t');
            if (!caption.empty())
                items[caption.substr(0, tab)] = tab == std::string::npos ? "" : caption.substr(tab + 1);
        }
    }
    EXPECT_EQ(items.at("&Load Object File"), "F3");
    EXPECT_EQ(items.at("Save to Project File"), "Ctrl+F2");
    EXPECT_EQ(items.at("Stop"), "Esc");
    for (const char* hidden : {"Load OTP Data File", "Save OTP Data to File", "Write OTP Memory", "Read OTP Memory"})
        EXPECT_EQ(items.count(hidden), 0u) << hidden;

    // A shortcut through the message loop's accelerators.
    SetFocus(window.handle());
    Key(window.handle(), VK_F1);
    EXPECT_EQ(ui.texts("about").size(), 1u);

    // An item the program shows again appears in its menu.
    form.Controls.Menus.WriteOTPMemory1.setVisible(true);
    window.binder().showPending();
    bool found = false;
    bar = GetMenu(window.handle());
    for (int top = 0; top < GetMenuItemCount(bar) && !found; ++top) {
        HMENU menu = GetSubMenu(bar, top);
        for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
            wchar_t text[128] = {};
            GetMenuStringW(menu, i, text, 128, MF_BYPOSITION);
            found = found || winview::Narrow(text) == "Write OTP Memory";
        }
    }
    EXPECT_TRUE(found);
}

// The log's context menu is the model's popup; the operator's selection is
// the model's when it opens (its "Copy Information" copies that).
TEST_F(WinViewTest, TheLogsContextMenuNotesTheSelection) {
    Start();
    HWND memo = Control(form.Controls.Log.InfoMemo);
    window.binder().showPending();
    ASSERT_GT(GetWindowTextLengthW(memo), 8);
    SendMessageW(memo, EM_SETSEL, 2, 8);
    // The menu is modal: a timer closes it again.
    const UINT_PTR closer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    RECT at{};
    GetWindowRect(memo, &at);
    SendMessageW(memo, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(memo), MAKELPARAM(at.left + 20, at.top + 20));
    KillTimer(nullptr, closer);
    EXPECT_EQ(form.Controls.Log.InfoMemo.selectedText(), WindowText(memo).substr(2, 6));
}

// The gauges show the model's colour: themed bars ignore it, so the bars
// are unthemed, and the colour set is the model's.
TEST_F(WinViewTest, GaugesShowTheModelsProgressAndColour) {
    Start();
    kit::Gauge& model = form.GaugeOf(protocol::ChannelNumber(1));
    HWND bar = Control(model);
    model.setEnabled(true);
    model.setMaxValue(500);
    for (int block = 1; block <= 500; ++block) model.setProgress(block);
    model.setForeColour(kit::kRed);
    EXPECT_TRUE(IsWindowEnabled(bar));  // the state shows at once
    ASSERT_TRUE(PumpUntil(window, [&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) == 500; }));
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 500);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(bar, PBM_GETBARCOLOR, 0, 0)), RGB(0xFF, 0, 0));
    model.setForeColour(kit::kBlue);
    window.binder().showPending();
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(bar, PBM_GETBARCOLOR, 0, 0)), RGB(0, 0, 0xFF));
}

// A flood of log lines: the control keeps the newest lines the model keeps,
// in order, and ends with the last one.
TEST_F(WinViewTest, TheLogKeepsTheNewestLinesOfAFlood) {
    Start();
    HWND memo = Control(form.Controls.Log.InfoMemo);
    const size_t keep = form.Controls.Log.InfoMemo.keepLines();
    ASSERT_GT(keep, 0u);
    const auto lastLine = [memo](int fromEnd) {
        const auto count = static_cast<int>(SendMessageW(memo, EM_GETLINECOUNT, 0, 0));
        wchar_t text[256] = {};
        *reinterpret_cast<WORD*>(text) = 255;
        const auto length =
            static_cast<int>(SendMessageW(memo, EM_GETLINE, count - 1 - fromEnd, reinterpret_cast<LPARAM>(text)));
        return winview::Narrow(std::wstring_view(text, static_cast<size_t>(length)));
    };
    for (size_t i = 0; i < 3 * keep; ++i) form.AppendPlain("flood " + std::to_string(i));
    ASSERT_TRUE(PumpUntil(
        window, [&] { return lastLine(0) == "flood " + std::to_string(3 * keep - 1); }, 20000));
    EXPECT_LE(static_cast<size_t>(SendMessageW(memo, EM_GETLINECOUNT, 0, 0)), keep);
    EXPECT_EQ(lastLine(1), "flood " + std::to_string(3 * keep - 2));

    form.AppendPlain("the newest");
    window.binder().showPending();
    EXPECT_EQ(lastLine(0), "the newest");
}

// Moved to a monitor at 125 %: the layout, the fonts and the status bar's
// panels follow the new DPI (150 % would not fit the virtual display).
TEST_F(WinViewTest, FollowsTheMonitorsDpi) {
    Start();
    const UINT dpi = 120;
    RECT suggested{};
    GetWindowRect(window.handle(), &suggested);
    SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT client{};
    GetClientRect(window.handle(), &client);
    EXPECT_EQ(client.right, 1111);  // 889 at 125 %
    EXPECT_EQ(client.bottom, 715);  // 572

    HWND edit = Control(form.Controls.Chip.MCUNameEdit);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)), sizeof(font), &font);
    EXPECT_EQ(font.lfHeight, -15);  // 9 pt at 120 DPI
    RECT at{};
    GetWindowRect(edit, &at);
    EXPECT_EQ(at.right - at.left, winview::Scaled(282, dpi));

    int edges[8] = {};
    const auto parts =
        SendMessageW(Control(form.Controls.Status.StatusBar1), SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges));
    ASSERT_GE(parts, 2);
    EXPECT_EQ(edges[0], winview::Scaled(form.Controls.Status.StatusBar1.panels()[0].width, dpi));
}

TEST(WinViewText, Utf8AndUtf16RoundTrip) {
    EXPECT_EQ(winview::Wide("联机计数器：0"), L"联机计数器：0");
    EXPECT_EQ(winview::Narrow(L"自动"), "自动");
    EXPECT_EQ(winview::Narrow(winview::Wide("")), "");
    EXPECT_EQ(winview::Wide("a\xff"
                            "b"),
              L"a\xfffd"
              L"b");  // malformed byte
}

TEST(WinViewFilter, FormFiltersBecomeDialogFilters) {
    EXPECT_EQ(winview::DialogFilter("Hex files (*.hex)|*.hex|All files (*.*)|*.*"),
              std::wstring(L"Hex files (*.hex)\0*.hex\0All files (*.*)\0*.*\0\0", 45));
    EXPECT_EQ(winview::DialogFilter("Bin|*.bin;*.BIN"), std::wstring(L"Bin\0*.bin;*.BIN\0\0", 17));
    // A name without its patterns is dropped.
    EXPECT_EQ(winview::DialogFilter("Hex|*.hex|Orphan"), std::wstring(L"Hex\0*.hex\0\0", 11));
}

}  // namespace
