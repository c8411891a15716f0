// The chip selection window: the series list and the types of the selected
// series side by side, the chosen type's edit below them, OK and Cancel.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include "gui/ChipDialogs.h"
#include "gui/ModelDialog.h"

namespace gui {

namespace {

// Each list is given this fixed width and height.
constexpr int kListWidth = 180;
constexpr int kListHeight = 236;  // the twelve series without a scroll bar
constexpr int kButtonWidth = 90;

// A modal window over the chip selection model. Its result is read from the model's ModalResult
// field, and the Cancel button's model is handed to the base as well.
class ChipSelectionView : public ModelDialog {
public:
    ChipSelectionView(app::THC32xChipSelFm& m, const Invoker& invoke, QWidget* parent)
        : ModelDialog(
              parent, invoke, [&m] { return m.ModalResult; }, m.BitBtnCancel) {
        setObjectName(QString::fromStdString(m.dialogName()));
        setWindowTitle(QString::fromUtf8(app::THC32xChipSelFm::kCaption));

        // Each widget comes from bound<>, one per model control. The layout below only places
        // them.
        auto* seriesCaption = bound<QLabel>(m.LabelSeries);
        auto* typesCaption = bound<QLabel>(m.LabelChips);
        auto* series = bound<QListWidget>(m.ListBoxSeries);
        auto* types = bound<QListWidget>(m.ListBoxChips);
        for (QListWidget* list : {series, types}) list->setFixedSize(kListWidth, kListHeight);
        auto* selectedCaption = bound<QLabel>(m.LabelSelected);
        auto* selected = bound<QLineEdit>(m.EditSelChip);
        auto* ok = bound<QPushButton>(m.BitBtnOK);
        auto* cancel = bound<QPushButton>(m.BitBtnCancel);
        ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
        // OK is made the window's default button. Both buttons get the same minimum width.
        ok->setDefault(true);
        for (QPushButton* button : {ok, cancel}) button->setMinimumWidth(kButtonWidth);

        // Row 0 holds the two captions and row 1 the two lists. Row 2 holds the chosen type's
        // caption and edit across both columns, with the edit taking the spare width. Row 3 holds
        // the buttons, pushed right.
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(14, 12, 14, 12);
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(4);
        grid->addWidget(seriesCaption, 0, 0);
        grid->addWidget(typesCaption, 0, 1);
        grid->addWidget(series, 1, 0);
        grid->addWidget(types, 1, 1);
        auto* chosen = new QHBoxLayout;
        chosen->addWidget(selectedCaption);
        chosen->addWidget(selected, 1);
        grid->addLayout(chosen, 2, 0, 1, 2);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        grid->addLayout(buttons, 3, 0, 1, 2);
        grid->setRowMinimumHeight(2, 34);
        // The window takes the layout's size hint and cannot be resized.
        grid->setSizeConstraint(QLayout::SetFixedSize);
        series->setFocus();
    }
};

}  // namespace

// The view lives only for this call. runModal returns once the window closes.
kit::ModalResult ShowChipSelection(app::THC32xChipSelFm& model, const Invoker& invoke, QWidget* parent) {
    ChipSelectionView view(model, invoke, parent);
    return view.runModal();
}

}  // namespace gui
