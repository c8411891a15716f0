// The chip selection and protection windows opened from the real main
// window, worked with the mouse and keyboard as an operator would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTimer>
#include <functional>

#include "app/MainForm.h"
#include "gui/HouseFont.h"
#include "gui/MainWindow.h"
#include "gui/QtUi.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/TempDir.h"

namespace {

using testing_support::FixedClock;
using testing_support::TempDir;

// The real dialogs, with the message boxes recorded instead of shown.
class RecordingUi : public gui::QtUi {
public:
    // Each box is recorded instead of shown, so the count of boxes tells which messages an action
    // raised.
    void showInformation(const std::string& text) override { boxes.push_back(text); }
    void showMessage(const std::string& text) override { boxes.push_back(text); }
    // Records the text as ErrorBoxText turns it into the error box's text.
    void showError(const std::string& text) override { boxes.push_back(kit::ErrorBoxText(text)); }
    bool askYesAbort(const std::string& text) override {
        boxes.push_back(text);
        // Every yes/abort question is answered false.
        return false;
    }
    std::vector<std::string> boxes;
};

// Runs the event loop in 20 ms slices until condition holds; after 2 s it gives up and returns
// false.
bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 2000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs act on the next modal dialog once it is on the screen. A dialog act
// left open is closed after a while, so a failing test cannot hang.
void WhenDialogOpens(std::function<void(QDialog&)> act) {
    // Parented to the application so it outlives this call; the dialog opens later and its modal
    // exec blocks the caller, so the check must poll from inside that loop.
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    // Shared so every run of the lambda counts the same empty polls; after 200 polls of 10 ms,
    // about 2 s, the timer deletes itself and act never runs.
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (++*waited > 200) poll->deleteLater();
            return;
        }
        // Polling stops before act runs, so a dialog that act opens cannot start a second run.
        poll->deleteLater();
        act(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            // Rejecting ends the dialog's exec, so the test goes on instead of hanging.
            dialog->done(QDialog::Rejected);
        }
    });
    poll->start();
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint at) {
    // A release carries no held buttons; a press or double click holds the left one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void ClickRow(QListWidget* list, int row, bool twice = false) {
    ASSERT_LT(row, list->count());
    // Scrolling first puts the row inside the viewport, so the centre of its rectangle is a point
    // the list can hit.
    list->scrollToItem(list->item(row));
    const QPoint at = list->visualItemRect(list->item(row)).center();
    SendMouse(list->viewport(), QEvent::MouseButtonPress, at);
    SendMouse(list->viewport(), QEvent::MouseButtonRelease, at);
    if (!twice) return;
    // Press, release, double click, release is the order Qt delivers for a real double click.
    SendMouse(list->viewport(), QEvent::MouseButtonDblClick, at);
    SendMouse(list->viewport(), QEvent::MouseButtonRelease, at);
}

void PressKey(QWidget* target, Qt::Key key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void Type(QLineEdit* edit, const QString& text) {
    // Selecting everything first makes the typed text replace what the edit held.
    edit->selectAll();
    // Blanks go as Key_Space so anything watching for the Space key sees them; other characters go
    // as Key_A carrying their own text, which is what the edit inserts.
    for (QChar c : text) PressKey(edit, c == ' ' ? Qt::Key_Space : Qt::Key_A, QString(c));
}

template <class W>
W* Child(QWidget& parent, const std::string& name) {
    auto* w = parent.findChild<W*>(QString::fromStdString(name));
    // EXPECT rather than ASSERT lets this function return a value; a missing widget is reported
    // and null is returned.
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class ChipDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One QApplication serves the whole program; the offscreen platform is used unless another
        // is set.
        if (qApp) return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_gui";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives as long as the test program
    }

    void SetUp() override {
        // Boxes and dialogs get the main window as parent, which the centring check inside the
        // selection dialog relies on.
        ui.setParentWindow(&window);
        window.show();
        // Startup raises the missing-file box; waiting for it to finish keeps the later box counts
        // at one.
        ASSERT_TRUE(WaitFor([this] { return window.startupDone(); }));
    }

    template <class W>
    W* Widget(const kit::Control& model) {
        // Each widget carries its model control's name as its object name.
        return Child<W>(window, model.name());
    }
    bool Shown(const kit::Control& model) { return Widget<QWidget>(model)->isVisible(); }
    QAction* MenuAction(const QString& text) {
        for (QAction* top : window.menuBar()->actions())
            for (QAction* item : top->menu()->actions())
                if (item->text() == text) return item;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }

    // Opens the selection through the window's button and runs act in it.
    void SelectThroughDialog(std::function<void(QDialog&)> act) {
        // Armed before the click, since the click blocks in the dialog's exec until the dialog
        // closes.
        WhenDialogOpens(std::move(act));
        Widget<QPushButton>(form.Controls.Chip.DevButton)->click();
    }
    // Picks the type at row of the series at index, then OK.
    void ChooseChip(int series, int row) {
        SelectThroughDialog([series, row](QDialog& d) {
            ClickRow(Child<QListWidget>(d, "ListBoxSeries"), series);
            ClickRow(Child<QListWidget>(d, "ListBoxChips"), row);
            Child<QPushButton>(d, "BitBtnOK")->click();
        });
    }

    TempDir dir;
    RecordingUi ui;
    kit::EventQueue events;
    FixedClock clock;
    app::MainForm form{app::MainFormEnv{ui, events, clock, dir.folder(), testing_support::NoPorts()}};
    gui::MainWindow window{form};
};

TEST_F(ChipDialogsTest, ChoosingATypeInTheSelectionDialogChangesTheWindow) {
    EXPECT_FALSE(Shown(form.Controls.Chip.ButtonOpt));
    EXPECT_FALSE(Shown(form.Controls.Chip.RadioGroupIF));
    EXPECT_FALSE(Shown(form.Controls.Chip.ChkBoxEnROP));

    bool opened = false;
    SelectThroughDialog([&](QDialog& d) {
        opened = true;
        EXPECT_EQ(d.windowTitle(), "HC32xxx Chip Selection Dialog");
        // The dialog opens centred on the main window, within two pixels.
        EXPECT_LE((d.geometry().center() - window.geometry().center()).manhattanLength(), 2);
        EXPECT_EQ(Child<QLabel>(d, "LabelSeries")->text(), "Chip Series Select:   ");
        EXPECT_EQ(Child<QLabel>(d, "LabelChips")->text(), "Chip Type Select:   ");
        EXPECT_EQ(Child<QLabel>(d, "LabelSelected")->text(), "Chip Selected: ");
        auto* series = Child<QListWidget>(d, "ListBoxSeries");
        auto* types = Child<QListWidget>(d, "ListBoxChips");
        auto* chosen = Child<QLineEdit>(d, "EditSelChip");
        // Twelve series with the first selected, its eleven types listed, and the first type
        // copied into the edit.
        ASSERT_EQ(series->count(), 12);
        EXPECT_EQ(series->currentRow(), 0);
        EXPECT_EQ(types->count(), 11);
        EXPECT_EQ(chosen->text(), "HC32F002C4PZ");

        // Changing the series refills the type list with nine entries and selects and copies the
        // first of them.
        ClickRow(series, 4);
        EXPECT_EQ(series->currentItem()->text(), "HC32F46xxx");
        ASSERT_EQ(types->count(), 9);
        EXPECT_EQ(types->currentRow(), 0);
        EXPECT_EQ(chosen->text(), "HC32F460PETB");
        ClickRow(types, 3);
        EXPECT_EQ(chosen->text(), "HC32F460PCTB");
        // the arrow keys move the selection as clicks do
        PressKey(types, Qt::Key_Down);
        EXPECT_EQ(chosen->text(), "HC32F460KEUA");
        // a click on the item already selected still copies it
        Type(chosen, "HC32F460");
        // Row 4 is already current after the Down key, yet the click still overwrites the typed
        // text.
        ClickRow(types, 4);
        EXPECT_EQ(chosen->text(), "HC32F460KEUA");
        ClickRow(types, 3);
        Child<QPushButton>(d, "BitBtnOK")->click();
    });
    // Confirms act ran at all; a dialog that never opened would leave every check inside unrun.
    EXPECT_TRUE(opened);
    EXPECT_EQ(Widget<QLineEdit>(form.Controls.Chip.MCUNameEdit)->text(), "HC32F460PCTB");
    EXPECT_EQ(Widget<QLabel>(form.Controls.Chip.lbFlashSize)->text(), "256K");
    // This type shows the protection button and ChkBoxEnROP, and hides RadioGroupIF, the baud rate
    // controls, CheckBoxOTP, lbEEPSize and the four OTP menu items.
    EXPECT_TRUE(Shown(form.Controls.Chip.ButtonOpt));
    EXPECT_FALSE(Shown(form.Controls.Chip.RadioGroupIF));
    EXPECT_TRUE(Shown(form.Controls.Chip.ChkBoxEnROP));
    EXPECT_FALSE(Shown(form.Controls.Chip.LabelBDR));
    EXPECT_FALSE(Shown(form.Controls.Chip.ComBoxBDR));
    EXPECT_FALSE(Shown(form.Controls.Chip.CheckBoxOTP));
    EXPECT_FALSE(Shown(form.Controls.Chip.lbEEPSize));
    for (const char* otp : {"Read OTP Memory", "Write OTP Memory", "Save OTP Data to File", "Load OTP Data File"})
        EXPECT_FALSE(MenuAction(otp)->isVisible()) << otp;

    // A double click on a type commits it.
    SelectThroughDialog([](QDialog& d) {
        ClickRow(Child<QListWidget>(d, "ListBoxSeries"), 9);  // HC32L17xxx
        // A double click commits the type without OK and closes the dialog.
        ClickRow(Child<QListWidget>(d, "ListBoxChips"), 2, true);
    });
    EXPECT_EQ(Widget<QLineEdit>(form.Controls.Chip.MCUNameEdit)->text(), "HC32L176PATA");
    EXPECT_EQ(Widget<QLabel>(form.Controls.Chip.lbFlashSize)->text(), "128K");
    EXPECT_FALSE(Shown(form.Controls.Chip.ButtonOpt));
    // This type hides the protection button and shows two interface choices, the first one
    // checked.
    ASSERT_TRUE(Shown(form.Controls.Chip.RadioGroupIF));
    const auto interfaces = Widget<QGroupBox>(form.Controls.Chip.RadioGroupIF)->findChildren<QRadioButton*>();
    ASSERT_EQ(interfaces.size(), 2);
    EXPECT_TRUE(interfaces[0]->isChecked());
    interfaces[1]->click();  // "Use BSL" shows the baud rate
    EXPECT_TRUE(Shown(form.Controls.Chip.LabelBDR));
    EXPECT_TRUE(Shown(form.Controls.Chip.ComBoxBDR));
    // The baud rate list starts at 1000000.
    EXPECT_EQ(Widget<QComboBox>(form.Controls.Chip.ComBoxBDR)->currentText(), "1000000");

    // Escape leaves everything as it was.
    SelectThroughDialog([](QDialog& d) {
        ClickRow(Child<QListWidget>(d, "ListBoxSeries"), 0);
        // Escape rejects, so the click on series 0 changes nothing.
        PressKey(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(Widget<QLineEdit>(form.Controls.Chip.MCUNameEdit)->text(), "HC32L176PATA");
    EXPECT_EQ(form.State.ChipName, "HC32L176PATA");
    EXPECT_EQ(ui.boxes.size(), 1u) << "only the missing firmware file is reported";
}

TEST_F(ChipDialogsTest, ProtectionDialogTakesAtMost36CharactersAndOkStoresTheLevel) {
    // Row 0 of series 4 is a type with a protection button, needed for the dialog below.
    ChooseChip(4, 0);  // HC32F460PETB
    ASSERT_TRUE(Shown(form.Controls.Chip.ButtonOpt));

    WhenDialogOpens([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "HC32x保护配置");
        auto* group = Child<QGroupBox>(d, "RadioGroupROP");
        EXPECT_EQ(group->title(), "保护设置");
        const auto levels = group->findChildren<QRadioButton*>();
        ASSERT_EQ(levels.size(), 3);
        EXPECT_EQ(levels[1]->text(), "一级读保护");
        EXPECT_TRUE(levels[0]->isChecked());
        auto* encryption = Child<QCheckBox>(d, "ChkBoxEnCryp");
        EXPECT_EQ(encryption->text(), "启用数据加密功能");
        EXPECT_EQ(Child<QLabel>(d, "LabelSecuKey")->text(), "设置安全认证码：    ");
        auto* code = Child<QLineEdit>(d, "EditSecuKey");

        // Picking a level fills the code edit with twelve hex pairs.
        levels[1]->click();
        EXPECT_EQ(code->text(), "3C A7 19 E2 64 0B D8 71 2F 95 4E C6");
        Type(code, "11 22 33 44 55 66 77 88 99 AA BB CC DD EE");
        // The edit stops at 36 characters, twelve pairs with their blanks, so the last two typed
        // pairs are dropped.
        EXPECT_EQ(code->text(), "11 22 33 44 55 66 77 88 99 AA BB CC ");
        encryption->click();
        // OK stores the level, the encryption box and the code into the form state.
        Child<QPushButton>(d, "BitBtnOK")->click();
    });
    Widget<QPushButton>(form.Controls.Chip.ButtonOpt)->click();

    EXPECT_EQ(form.State.Config.ProtectByte, 0x81);
    EXPECT_EQ(form.State.Config.ChipFlags & 0x30, 0x30);
    const auto& option = form.State.Buffers.Option;
    EXPECT_EQ(option[0], 0x93);
    EXPECT_EQ(option[3], 0xDC);
    // The twelve code bytes land in option bytes 28..39 in typed order: 0x11 first, 0xCC last.
    EXPECT_EQ(option[28], 0x11);
    EXPECT_EQ(option[39], 0xCC);
    EXPECT_EQ(option[40], 0xFF);  // the two pairs past the limit never arrived

    // Reopened, it shows what OK stored; Cancel keeps it.
    WhenDialogOpens([](QDialog& d) {
        EXPECT_TRUE(Child<QGroupBox>(d, "RadioGroupROP")->findChildren<QRadioButton*>()[1]->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(d, "ChkBoxEnCryp")->isChecked());
        EXPECT_EQ(Child<QLineEdit>(d, "EditSecuKey")->text(), "11 22 33 44 55 66 77 88 99 AA BB CC ");
        Child<QGroupBox>(d, "RadioGroupROP")->findChildren<QRadioButton*>()[2]->click();
        // Choosing level 2 and then Cancel must leave the stored level as it was.
        Child<QPushButton>(d, "BitBtnNO")->click();
    });
    Widget<QPushButton>(form.Controls.Chip.ButtonOpt)->click();
    EXPECT_EQ(form.State.Config.ProtectByte, 0x81);
    // The blanks typed into the code went to the edit, not to the main
    // window's Space key (automatic programming).
    EXPECT_EQ(ui.boxes.size(), 1u);
}

// What a person sees: every text whole in the house font. With
// ROMBEX_DIALOG_SHOTS set to a folder, the two dialogs are saved there.
TEST_F(ChipDialogsTest, DialogTextsFitTheirWidgets) {
    // The house font replaces the application font; the old one is put back at the end so later
    // tests measure with it.
    const QFont oldFont = QApplication::font();
    gui::UseHouseFont(*qApp);
    const QString shots = qEnvironmentVariable("ROMBEX_DIALOG_SHOTS");
    auto check = [&shots](QDialog& d) {
        for (QLabel* label : d.findChildren<QLabel*>())
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        for (QAbstractButton* button : d.findChildren<QAbstractButton*>())
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        for (QGroupBox* group : d.findChildren<QGroupBox*>())
            EXPECT_GE(group->width(), group->sizeHint().width()) << group->title().toStdString();
        // a whole code shows without scrolling
        if (auto* code = d.findChild<QLineEdit*>("EditSecuKey")) {
            // Twelve "DD " pairs plus 12 pixels for frame and margins must fit inside the edit.
            EXPECT_GT(code->width() - 12, code->fontMetrics().horizontalAdvance(QStringLiteral("DD ").repeated(12)));
        }
        if (!shots.isEmpty()) {
            EXPECT_TRUE(d.grab().save(shots + "/" + d.objectName() + ".png"));
        }
        // Rejecting closes the dialog, so WhenDialogOpens reports no failure.
        d.reject();
    };
    WhenDialogOpens(check);
    // First the selection dialog is opened and closed unchanged; then a type with a protection
    // button is chosen so that its dialog can be opened.
    Widget<QPushButton>(form.Controls.Chip.DevButton)->click();
    ChooseChip(4, 0);
    WhenDialogOpens(check);
    Widget<QPushButton>(form.Controls.Chip.ButtonOpt)->click();

    // The chip group with the controls a chip shows: HC32F46x, then a
    // series with the interface choice and the boot loader's baud rate.
    auto checkChipGroup = [&](const char* shot) {
        // Delivers the layout changes posted by the chip choice before any width is measured.
        QCoreApplication::sendPostedEvents();
        for (kit::Control* c : std::initializer_list<kit::Control*>{
                 &form.Controls.Chip.lbFlashSize, &form.Controls.Chip.ButtonOpt, &form.Controls.Chip.RadioGroupIF,
                 &form.Controls.Chip.ChkBoxEnROP, &form.Controls.Chip.ChkBoxBlkEr, &form.Controls.Chip.LabelBDR,
                 &form.Controls.Chip.ComBoxBDR, &form.Controls.Chip.MCUNameEdit}) {
            auto* w = Widget<QWidget>(*c);
            // Hidden controls take no room in the layout, so only visible ones are checked.
            if (w->isVisible()) {
                EXPECT_GE(w->width(), w->sizeHint().width()) << c->name();
            }
        }
        if (!shots.isEmpty()) {
            EXPECT_TRUE(window.grab().save(shots + "/" + shot));
        }
    };
    checkChipGroup("MainWindowHC32F46x.png");
    // Series 9 with its second interface checked shows the baud rate controls.
    ChooseChip(9, 0);
    form.Controls.Chip.RadioGroupIF.setItemIndex(1);
    checkChipGroup("MainWindowHC32L17x.png");
    // Puts back the font saved at the start.
    QApplication::setFont(oldFont);
}

}  // namespace
