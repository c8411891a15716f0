// The offset dialog's Qt window: its texts, and OK handing the typed
// address to the model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/OffsetAddressForm.h"
#include "gui/BinOffsetDialogView.h"

namespace {

void EnsureApplication() {
    if (qApp) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_gui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
}

// Runs act on the dialog once it is shown.
void WhenShown(const std::function<void(QDialog&)>& act) {
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->objectName() == "TFormOfsAddr") {
                act(*dialog);
                return;
            }
        ADD_FAILURE() << "the dialog is not shown";
    });
}

}  // namespace

TEST(BinOffsetDialogView, OkHandsTheTypedAddressToTheModel) {
    EnsureApplication();
    app::TFormOfsAddr model;
    model.FormShow(0x100);
    QString title, label, shown;
    WhenShown([&](QDialog& dialog) {
        title = dialog.windowTitle();
        label = dialog.findChild<QLabel*>("Label1")->text();
        auto* edit = dialog.findChild<QLineEdit*>("EditOfsAddr");
        shown = edit->text();
        edit->setText("0x00001108");
        dialog.findChild<QPushButton*>("BitBtn1")->click();
    });
    EXPECT_EQ(gui::RunBinOffsetDialog(model, nullptr), kit::ModalResult::Ok);
    EXPECT_EQ(title.toStdString(), "设置BIN文件偏移地址");
    EXPECT_EQ(label.toStdString(), "设置BIN文件偏移地址：      ");
    EXPECT_EQ(shown.toStdString(), "0x00000100");
    EXPECT_EQ(model.BinOffset, 0x1008u);

    // Closed without OK: the offset stays 0.
    model.FormShow(0);
    WhenShown([](QDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(gui::RunBinOffsetDialog(model, nullptr), kit::ModalResult::Cancel);
    EXPECT_EQ(model.BinOffset, 0u);
}
