// The Win32 dialogs of the dialog models, shown modally as the program
// shows them and driven, while their own message loop runs, with the
// messages an operator's clicks and keys send.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "chips/Protection.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/TempDir.h"
#include "winview/Dialogs.h"
#include "winview/MainWindow.h"
#include "winview/ModelDialog.h"
#include "winview/Text.h"
#include "winview/WinUi.h"

namespace {

using winview::WindowText;

// Runs act on the next dialog of the view once it is on the screen (from
// inside its message loop); fails the test when none opens in two seconds,
// or when the dialog is still open three seconds after act (and closes it).
class WhenDialogOpens {
public:
    explicit WhenDialogOpens(std::function<void(HWND)> act) {
        Current() = this;
        act_ = std::move(act);
        started_ = GetTickCount();
        timer_ = SetTimer(nullptr, 0, 20, &WhenDialogOpens::Tick);
    }
    ~WhenDialogOpens() {
        KillTimer(nullptr, timer_);
        Current() = nullptr;
    }
    WhenDialogOpens(const WhenDialogOpens&) = delete;
    WhenDialogOpens& operator=(const WhenDialogOpens&) = delete;
    bool acted() const { return acted_; }

private:
    static WhenDialogOpens*& Current() {
        static WhenDialogOpens* current = nullptr;
        return current;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        WhenDialogOpens* self = Current();
        if (!self) return;
        HWND dialog = FindWindowW(winview::ModelDialog::kClass, nullptr);
        const bool open = dialog && IsWindowVisible(dialog);
        if (self->acted_) {
            if (open && GetTickCount() - self->actedAt_ > 3000) {
                ADD_FAILURE() << "the dialog stayed open";
                PostMessageW(dialog, WM_CLOSE, 0, 0);
                KillTimer(nullptr, self->timer_);
            }
            return;
        }
        if (open) {
            self->acted_ = true;
            self->actedAt_ = GetTickCount();
            self->act_(dialog);
        } else if (GetTickCount() - self->started_ > 2000) {
            ADD_FAILURE() << "no dialog opened";
            self->acted_ = true;
        }
    }
    std::function<void(HWND)> act_;
    UINT_PTR timer_ = 0;
    DWORD started_ = 0;
    DWORD actedAt_ = 0;
    bool acted_ = false;
};

// The dialog's children of a window class, in the order they were made.
std::vector<HWND> Children(HWND dialog, const wchar_t* windowClass) {
    std::vector<HWND> found;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (lstrcmpiW(name, windowClass) == 0) found.push_back(child);
    }
    return found;
}

// A key as the keyboard sends it to the focused control.
void Key(HWND target, WPARAM key) {
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

// The operator picks a list's row: the selection moves and the list tells
// its parent.
void SelectRow(HWND list, int row) {
    SendMessageW(list, LB_SETCURSEL, row, 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

class WinDialogsTest : public ::testing::Test {
protected:
    WinDialogsTest() { ui.setParentWindow(window.handle()); }
    // The start-up's boxes are answered without an operator; the dialogs
    // after it are shown.
    void Start() {
        ui.setScripted(&startUp);
        window.show();
        const DWORD start = GetTickCount();
        while (!window.startupDone() && GetTickCount() - start < 2000) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(5);
        }
        ui.setScripted(nullptr);
        ASSERT_TRUE(window.startupDone());
    }

    testing_support::TempDir dir;
    std::ostringstream startUp;
    winview::WinUi ui;
    kit::EventQueue events;
    testing_support::FixedClock clock;
    app::MainForm form{app::MainFormEnv{ui, events, clock, dir.folder(), testing_support::NoPorts()}};
    winview::MainWindow window{form};
};

// The chip button opens the selection dialog; a series and a type chosen in
// its lists and OK pressed, the main window shows the chip. The main window
// is disabled while the dialog is up.
TEST_F(WinDialogsTest, AChipChosenThroughTheSelectionDialog) {
    Start();
    std::string chosen;
    bool ownerDisabled = false;
    WhenDialogOpens act([&](HWND dialog) {
        ownerDisabled = !IsWindowEnabled(window.handle());
        EXPECT_EQ(WindowText(dialog), app::THC32xChipSelFm::kCaption);
        const std::vector<HWND> lists = Children(dialog, L"ListBox");
        ASSERT_EQ(lists.size(), 2u);
        ASSERT_GT(SendMessageW(lists[0], LB_GETCOUNT, 0, 0), 4);
        SelectRow(lists[0], 4);
        const auto types = static_cast<int>(SendMessageW(lists[1], LB_GETCOUNT, 0, 0));
        ASSERT_GT(types, 0);
        SelectRow(lists[1], types - 1);
        wchar_t text[64] = {};
        SendMessageW(lists[1], LB_GETTEXT, types - 1, reinterpret_cast<LPARAM>(text));
        chosen = winview::Narrow(text);
        // The edit below the lists shows the chosen type.
        EXPECT_EQ(WindowText(Children(dialog, L"Edit").at(0)), chosen);
        SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    SendMessageW(window.controlOf(form.Controls.Chip.DevButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(act.acted());
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(window.handle()));
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(form.Controls.Chip.MCUNameEdit.text(), chosen);
    EXPECT_EQ(WindowText(window.controlOf(form.Controls.Chip.MCUNameEdit)), chosen);
    EXPECT_EQ(FindWindowW(winview::ModelDialog::kClass, nullptr), nullptr);  // gone
}

// Escape in the selection dialog is its Cancel: nothing is chosen.
TEST_F(WinDialogsTest, EscapeCancelsTheSelection) {
    Start();
    const std::string before = form.Controls.Chip.MCUNameEdit.text();
    WhenDialogOpens act([&](HWND dialog) {
        const std::vector<HWND> lists = Children(dialog, L"ListBox");
        ASSERT_EQ(lists.size(), 2u);
        SelectRow(lists[0], 1);
        Key(GetFocus(), VK_ESCAPE);
    });
    SendMessageW(window.controlOf(form.Controls.Chip.DevButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(act.acted());
    EXPECT_EQ(form.Controls.Chip.MCUNameEdit.text(), before);
}

// The protection dialog's controls show its model, and a level clicked
// there reaches the model, whose handler offers that level's code.
TEST(WinDialogs, TheProtectionDialogShowsItsModel) {
    uint8_t protect = 0, flags = 0;
    std::array<uint8_t, chips::kOptionBufferSize> option{};
    app::THC32xOptSetFrm model(chips::ProtectionFields{protect, flags, option});
    model.FormShow();
    model.RadioGroupROP.setItemIndex(1);
    model.ChkBoxEnCryp.setChecked(true);
    model.EditSecuKey.setText("11 22 33");

    WhenDialogOpens act([&](HWND dialog) {
        EXPECT_EQ(WindowText(dialog), app::THC32xOptSetFrm::kCaption);
        std::vector<HWND> radios, checks;
        HWND group = nullptr;
        for (HWND button : Children(dialog, L"Button")) {
            const LONG_PTR type = GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK;
            if (type == BS_GROUPBOX) group = button;
            if (type == BS_AUTOCHECKBOX) checks.push_back(button);
        }
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(WindowText(group), "保护设置");
        for (HWND radio = GetWindow(group, GW_CHILD); radio; radio = GetWindow(radio, GW_HWNDNEXT))
            radios.push_back(radio);
        ASSERT_EQ(radios.size(), 3u);
        EXPECT_EQ(WindowText(radios[1]), "一级读保护");
        EXPECT_EQ(SendMessageW(radios[0], BM_GETCHECK, 0, 0), BST_UNCHECKED);
        EXPECT_EQ(SendMessageW(radios[1], BM_GETCHECK, 0, 0), BST_CHECKED);
        ASSERT_EQ(checks.size(), 1u);
        EXPECT_EQ(WindowText(checks[0]), "启用数据加密功能");
        EXPECT_EQ(SendMessageW(checks[0], BM_GETCHECK, 0, 0), BST_CHECKED);
        HWND code = Children(dialog, L"Edit").at(0);
        EXPECT_EQ(WindowText(code), "11 22 33");

        SendMessageW(radios[0], BM_CLICK, 0, 0);
        EXPECT_EQ(model.RadioGroupROP.itemIndex(), 0);
        EXPECT_EQ(WindowText(code), model.EditSecuKey.text());
        EXPECT_EQ(WindowText(GetDlgItem(dialog, IDCANCEL)), "Cancel");
        SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(winview::ShowProtection(
                  model, [](const std::function<void()>& handler) { handler(); }, nullptr),
              kit::ModalResult::Cancel);
    EXPECT_TRUE(act.acted());
    EXPECT_EQ(model.ModalResult, kit::ModalResult::Cancel);
    EXPECT_EQ(protect, 0);  // nothing applied
}

// Enter in the offset dialog's edit presses OK with the typed address; the
// close box is Cancel.
TEST(WinDialogs, TheOffsetDialogTakesTheTypedAddressOnEnter) {
    app::TFormOfsAddr model;
    const auto run = [](const std::function<void()>& handler) { handler(); };
    model.FormShow(0x00000000);
    WhenDialogOpens typed([&](HWND dialog) {
        HWND edit = Children(dialog, L"Edit").at(0);
        EXPECT_EQ(WindowText(edit), model.EditOfsAddr.text());
        SetWindowTextW(edit, L"0x8000");
        Key(edit, VK_RETURN);
    });
    EXPECT_EQ(winview::ShowBinOffset(model, run, nullptr), kit::ModalResult::Ok);
    EXPECT_TRUE(typed.acted());
    EXPECT_EQ(model.BinOffset, 0x8000u);
    EXPECT_FALSE(model.ConvertError);

    model.FormShow(0x00000000);
    WhenDialogOpens closed([](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); });
    EXPECT_EQ(winview::ShowBinOffset(model, run, nullptr), kit::ModalResult::Cancel);
    EXPECT_EQ(model.BinOffset, 0u);
}

// The password prompt hides what is typed; Enter answers it, Escape
// cancels it.
TEST(WinDialogs, ThePasswordPromptHidesTheTextAndAnswersOnEnter) {
    WhenDialogOpens typed([](HWND dialog) {
        HWND edit = Children(dialog, L"Edit").at(0);
        EXPECT_TRUE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_PASSWORD);
        SetWindowTextW(edit, L"s3cret");
        Key(edit, VK_RETURN);
    });
    EXPECT_EQ(winview::AskPassword("Engineer password:", nullptr), std::optional<std::string>("s3cret"));
    EXPECT_TRUE(typed.acted());

    WhenDialogOpens cancelled([](HWND dialog) {
        SetWindowTextW(Children(dialog, L"Edit").at(0), L"typed");
        Key(GetFocus(), VK_ESCAPE);
    });
    EXPECT_EQ(winview::AskPassword("Engineer password:", nullptr), std::nullopt);
}

// The read-address dialog: a typed address and length reach the range on
// OK; an address that is no number is refused by the handler (the guard
// says why) and OK still closes the window, the range kept.
TEST(WinDialogs, TheReadAddressDialogClosesOnOkEvenWhenTheAddressIsRefused) {
    readback::ReadBackRange range{};
    app::TSetAddressForm model(range);
    int refused = 0;
    const auto guard = [&refused](const std::function<void()>& handler) {
        try {
            handler();
        } catch (const std::exception&) {
            ++refused;
        }
    };
    const auto answer = [](const wchar_t* address, const wchar_t* length) {
        return [address, length](HWND dialog) {
            const std::vector<HWND> edits = Children(dialog, L"Edit");
            ASSERT_EQ(edits.size(), 2u);  // the address and the spin edit's
            SetWindowTextW(edits[0], address);
            SetWindowTextW(edits[1], length);
            SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        };
    };
    model.FormShow();
    {
        WhenDialogOpens typed(answer(L"0x1230", L"256"));
        EXPECT_EQ(winview::ShowReadAddress(model, guard, nullptr), kit::ModalResult::Ok);
        EXPECT_TRUE(typed.acted());
    }
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(range.ReadBackAddress, 0x1230u);
    EXPECT_EQ(range.ReadBackLength, 256u);

    model.FormShow();
    WhenDialogOpens wrong(answer(L"nonsense", L"32"));
    EXPECT_EQ(winview::ShowReadAddress(model, guard, nullptr), kit::ModalResult::Ok);
    EXPECT_TRUE(wrong.acted());
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(range.ReadBackAddress, 0x1230u);
    EXPECT_EQ(range.ReadBackLength, 256u);
}

}  // namespace
