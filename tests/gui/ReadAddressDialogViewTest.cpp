// The read-address window over its dialog model, on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/ReadAddressDialogView.h"
#include "gui/SpinEditWidget.h"
#include "support/ScriptedUi.h"

namespace {

// Fixture over a range at 0x1000, 32 long, which the dialog model reads and writes back.
class ReadAddressDialogViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (qApp) return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_gui";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }

    readback::ReadBackRange range{0x1000, 32};
    app::TSetAddressForm form{range};
    testing_support::ScriptedUi ui;
};

TEST_F(ReadAddressDialogViewTest, ShowsTheModelAndOkStoresTheTypedRange) {
    // FormShow fills the model from the range before the view is built, which is why the field
    // shows 0x00001000 and the spin shows 32.
    form.FormShow();
    gui::ReadAddressDialogView view(form, ui);
    EXPECT_EQ(view.windowTitle(), "Specify Read Address");
    EXPECT_EQ(view.size(), QSize(375, 223));
    auto* edit = view.findChild<QLineEdit*>("EditAddr");
    auto* spin = view.findChild<gui::SpinEditWidget*>("SpinEditRD");
    auto* ok = view.findChild<QPushButton*>("BitBtnOK");
    ASSERT_TRUE(edit && spin && ok);
    EXPECT_EQ(view.findChild<QLabel*>("Label1")->text(), QString::fromUtf8("设置需要读取的首地址： "));
    EXPECT_EQ(edit->text(), "0x00001000");
    EXPECT_EQ(spin->text(), "32");

    // Emitting textEdited stands for typing, since setText does not emit that signal.
    emit edit->textEdited(QStringLiteral("0x1234"));
    spin->onTextEdited(QStringLiteral("5000"));
    ok->click();
    EXPECT_EQ(view.result(), QDialog::Accepted);
    // The typed 0x1234 comes back as 0x1230 with its low bits cleared, and a length of 5000 is
    // stored as 4096.
    EXPECT_EQ(range.ReadBackAddress, 0x1230u);
    EXPECT_EQ(range.ReadBackLength, 4096);
}

// An address that is not a number shows one error, and the dialog still closes as accepted with
// the range left as it was.
TEST_F(ReadAddressDialogViewTest, AddressThatIsNoNumberShowsTheErrorAndCloses) {
    form.FormShow();
    gui::ReadAddressDialogView view(form, ui);
    emit view.findChild<QLineEdit*>("EditAddr")->textEdited(QStringLiteral("zz"));
    view.findChild<QPushButton*>("BitBtnOK")->click();
    EXPECT_EQ(ui.texts("error"), (std::vector<std::string>{"'zz' is not a valid integer value."}));
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_EQ(range.ReadBackAddress, 0x1000u);
    EXPECT_EQ(range.ReadBackLength, 32);
}

}  // namespace
