/*
 * Builds a Qt window for the binary offset dialog model when it is run. The label and edit take
 * their texts and object names from the model's controls, and OK writes the text back and clicks
 * the model's button before accepting.
 */
#include "gui/BinOffsetDialogView.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/OffsetAddressForm.h"

namespace gui {

kit::ModalResult RunBinOffsetDialog(kit::DialogModel& dialog, QWidget* parent) {
    auto* model = dynamic_cast<app::TFormOfsAddr*>(&dialog);
    if (!model) return kit::ModalResult::Cancel;

    // Lives on the stack, and the widgets made with it as parent are destroyed when the function
    // returns.
    QDialog window(parent);
    window.setObjectName(QString::fromLatin1(app::TFormOfsAddr::kDialogName));
    window.setWindowTitle(QString::fromStdString(app::TFormOfsAddr::kCaption));
    window.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);

    auto* label = new QLabel(QString::fromStdString(model->Label1.caption()), &window);
    label->setObjectName(QString::fromStdString(model->Label1.name()));
    auto* edit = new QLineEdit(QString::fromStdString(model->EditOfsAddr.text()), &window);
    edit->setObjectName(QString::fromStdString(model->EditOfsAddr.name()));
    edit->setMinimumWidth(120);
    auto* ok = new QPushButton(QStringLiteral("OK"), &window);
    ok->setObjectName(QString::fromStdString(model->BitBtn1.name()));
    ok->setDefault(true);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(&window);
    layout->addLayout(row);
    layout->addLayout(buttons);

    QObject::connect(ok, &QPushButton::clicked, &window, [&] {
        // The text goes in first so the model's click handler reads what was typed.
        model->EditOfsAddr.setText(edit->text().toStdString());
        model->BitBtn1.click();
        window.accept();
    });
    // Selected so that typing replaces the shown offset.
    edit->selectAll();
    edit->setFocus();
    // Closing the window or pressing Escape rejects the dialog, which is Cancel.
    return window.exec() == QDialog::Accepted ? kit::ModalResult::Ok : kit::ModalResult::Cancel;
}

}  // namespace gui
