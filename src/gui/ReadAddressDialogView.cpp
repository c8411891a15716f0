/*
 * Builds the read-address window by hand: two captions, the address field, the spin edit and OK in
 * a grid, each bound to the like-named member of TSetAddressForm. A Binder runs every model action
 * through a kit::Guard on the given Ui. The window has the model's fixed width and height, and
 * ShowReadAddressDialog turns its exec result into Ok or Cancel.
 */
#include "gui/ReadAddressDialogView.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "gui/Binder.h"
#include "gui/SpinEditWidget.h"
#include "kit/Guard.h"

namespace gui {

ReadAddressDialogView::ReadAddressDialogView(app::TSetAddressForm& form, kit::Ui& ui, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(app::TSetAddressForm::kCaption));
    setFixedSize(app::TSetAddressForm::kWidth, app::TSetAddressForm::kHeight);

    // The guard is held by a shared pointer captured by value, so it lives as long as any copy of
    // the Binder's invoker does.
    auto guard = std::make_shared<kit::Guard>(ui);
    Binder binder([guard](const std::function<void()>& action) { guard->run(action); });

    auto* label1 = new QLabel(this);
    auto* editAddr = new QLineEdit(this);
    auto* label2 = new QLabel(this);
    auto* spinEditRD = new SpinEditWidget(this);
    auto* ok = new QPushButton(this);
    label1->setObjectName("Label1");
    editAddr->setObjectName("EditAddr");
    label2->setObjectName("Label2");
    spinEditRD->setObjectName("SpinEditRD");
    ok->setObjectName("BitBtnOK");
    ok->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 16);
    grid->setVerticalSpacing(14);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(editAddr, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(spinEditRD, 1, 1);
    // Row 2 takes all spare height, which pushes OK to the bottom of the fixed-size window.
    grid->setRowStretch(2, 1);
    grid->addWidget(ok, 3, 0, 1, 2, Qt::AlignHCenter);

    binder.bind(label1, form.Label1);
    binder.bind(editAddr, form.EditAddr);
    binder.bind(label2, form.Label2);
    binder.bind(spinEditRD, form.SpinEditRD);
    binder.bind(ok, form.BitBtnOK);
    // After the model's handler (connected first): OK closes the window even
    // when the handler refused the address.
    connect(ok, &QPushButton::clicked, this, [this, &form] {
        // Qt calls slots in the order they were connected, so this reads the ModalResult the
        // model's handler has just set, and accepts only when it is Ok.
        if (form.ModalResult == kit::ModalResult::Ok) accept();
    });
}

kit::ModalResult ShowReadAddressDialog(app::TSetAddressForm& form, kit::Ui& ui, QWidget* parent) {
    ReadAddressDialogView view(form, ui, parent);
    // Accepted only comes from the accept call above; any other way of closing, such as the close
    // box or Escape, gives Rejected and so Cancel.
    return view.exec() == QDialog::Accepted ? kit::ModalResult::Ok : kit::ModalResult::Cancel;
}

}  // namespace gui
