// The HC32F46x protection window: the protection level, data encryption,
// the security code with its caption, OK and Cancel.
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/ChipDialogs.h"
#include "gui/ModelDialog.h"

namespace gui {

namespace {

// Minimum width in pixels for both OK and Cancel, so the pair keeps one width however short their
// texts are.
constexpr int kButtonWidth = 90;

// The base dialog is given a lambda that reads the model's ModalResult and the model's Cancel
// button; the lambda captures m by reference, so the model must outlive the view, which
// ShowProtection ensures by keeping the view on its own stack for the modal run.
class ProtectionView : public ModelDialog {
public:
    ProtectionView(app::THC32xOptSetFrm& m, const Invoker& invoke, QWidget* parent)
        : ModelDialog(
              parent, invoke, [&m] { return m.ModalResult; }, m.BitBtnNO) {
        setObjectName(QString::fromStdString(m.dialogName()));
        setWindowTitle(QString::fromUtf8(app::THC32xOptSetFrm::kCaption));

        auto* level = bound<QGroupBox>(m.RadioGroupROP, 1);
        auto* encryption = bound<QCheckBox>(m.ChkBoxEnCryp);
        auto* codeCaption = bound<QLabel>(m.LabelSecuKey);
        auto* code = bound<QLineEdit>(m.EditSecuKey);
        // Room for a whole code of twelve pairs of the widest digits, with
        // some to spare for the cursor and the frame.
        const QString widest = QStringLiteral("DD ").repeated(chips::kSecurityCodeMaxLength / 3);
        // The division by three rounds down, so a maximum length that is not a multiple of three
        // gets room for one group fewer; the 24 pixels are the spare room for cursor and frame.
        code->setMinimumWidth(code->fontMetrics().horizontalAdvance(widest) + 24);
        auto* ok = bound<QPushButton>(m.BitBtnOK);
        auto* cancel = bound<QPushButton>(m.BitBtnNO);
        ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
        // Enter in the code field or on the check box presses OK.
        ok->setDefault(true);
        for (QPushButton* button : {ok, cancel}) button->setMinimumWidth(kButtonWidth);

        auto* rows = new QVBoxLayout(this);
        rows->setContentsMargins(14, 12, 14, 12);
        rows->setSpacing(8);
        rows->addWidget(level);
        rows->addWidget(encryption);
        auto* codeRow = new QHBoxLayout;
        codeRow->addWidget(codeCaption);
        codeRow->addWidget(code, 1);
        rows->addLayout(codeRow);
        rows->addSpacing(4);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        rows->addLayout(buttons);
        // The window is fixed to the layout's size hint, so the user cannot resize it and the wide
        // code field sets its width.
        rows->setSizeConstraint(QLayout::SetFixedSize);
    }
};

}  // namespace

// The view lives only for the modal run; the result comes from the base dialog's runModal.
kit::ModalResult ShowProtection(app::THC32xOptSetFrm& model, const Invoker& invoke, QWidget* parent) {
    ProtectionView view(model, invoke, parent);
    return view.runModal();
}

}  // namespace gui
