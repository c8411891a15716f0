// Binding of the list box. The operator's click reaches the model once per
// click: a press that moves the selection clicks at once (as do the arrow
// keys), a click on the item already selected clicks on release, and the
// second press of a double click is the double click alone.
#include <QEvent>
#include <QListWidget>
#include <QSignalBlocker>
#include <memory>

#include "app/ListBox.h"
#include "gui/Binder.h"
#include "gui/Observe.h"

namespace gui {

namespace {

// Notes the selected row when a mouse button goes down in the list, before
// the list acts on the press.
class RowAtPress : public QObject {
public:
    RowAtPress(QListWidget* list, std::shared_ptr<int> row) : QObject(list), list_(list), row_(std::move(row)) {
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) *row_ = list_->currentRow();
        return false;
    }

private:
    QListWidget* list_;
    std::shared_ptr<int> row_;
};

}  // namespace

void Binder::bind(QListWidget* w, app::ListBox& m) {
    w->setSelectionMode(QAbstractItemView::SingleSelection);
    w->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto refresh = [w, &m] {
        const QSignalBlocker block(w);
        const auto& items = m.items();
        bool same = w->count() == static_cast<int>(items.size());
        for (int i = 0; same && i < w->count(); ++i) same = w->item(i)->text() == qs(items[i]);
        if (!same) {
            w->clear();
            for (const auto& item : items) w->addItem(qs(item));
        }
        w->setCurrentRow(m.itemIndex());
        if (QListWidgetItem* current = w->currentItem()) w->scrollToItem(current);
        showCommon(w, m);
    };
    observe(w, m, refresh);
    auto apply = userChange(refresh);

    QObject::connect(w, &QListWidget::currentRowChanged, [apply, &m](int row) {
        if (row >= 0 && row != m.itemIndex()) apply([&m, row] { m.click(row); });
    });
    auto pressedOn = std::make_shared<int>(-1);
    new RowAtPress(w, pressedOn);
    QObject::connect(w, &QListWidget::itemClicked, [w, apply, pressedOn, &m](QListWidgetItem* item) {
        const int row = w->row(item);
        // A press that moved the selection has clicked already.
        if (row >= 0 && row == *pressedOn) apply([&m, row] { m.click(row); });
    });
    QObject::connect(w, &QListWidget::itemDoubleClicked, [apply, &m](QListWidgetItem*) {
        // Its first press was a click of its own.
        apply([&m] {
            if (m.enabled() && m.onDblClick) m.onDblClick();
        });
    });
}

}  // namespace gui
