// Bindings of the plain control kinds.
#include "gui/Binder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>

#include "gui/Observe.h"

namespace gui {

// Runs every stored show function in the order stored. With none stored it does nothing.
void Binder::showPending() {
    for (const auto& show : pending_) show();
}

Invoker Binder::userChange(std::function<void()> refresh) const {
    // Both the guard and refresh are copied into the returned function. Refresh always runs after
    // the change, so the widget ends up showing the model's real state. For example, if a handler
    // sets a ticked box back to unticked, the refresh unticks the widget.
    return [invoke = invoke_, refresh = std::move(refresh)](const std::function<void()>& change) {
        invoke(change);
        refresh();
    };
}

void Binder::bind(QAbstractButton* w, kit::Button& m) {
    observe(w, m, [w, &m] {
        w->setText(qs(m.caption()));
        showCommon(w, m);
    });
    // A button holds no state of its own, so a click needs no refresh afterwards, unlike the other
    // bindings.
    QObject::connect(w, &QAbstractButton::clicked, [invoke = invoke_, &m] { invoke([&m] { m.click(); }); });
}

void Binder::bind(QCheckBox* w, kit::CheckBox& m) {
    auto refresh = [w, &m] {
        // Keeps the widget's own signals quiet while the model's state is written into it, so the
        // refresh is not reported back as a change.
        const QSignalBlocker block(w);
        w->setText(qs(m.caption()));
        w->setChecked(m.checked());
        showCommon(w, m);
    };
    observe(w, m, refresh);
    QObject::connect(w, &QCheckBox::clicked,
                     [apply = userChange(refresh), &m](bool on) { apply([&m, on] { m.setChecked(on); }); });
}

void Binder::bind(QGroupBox* box, kit::RadioGroup& m, int columns) {
    auto* group = new QButtonGroup(box);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(8, 2, 8, 4);
    grid->setVerticalSpacing(2);
    auto refresh = [box, group, grid, &m, columns] {
        const auto& items = m.items();
        // The buttons are rebuilt only when the item count differs; with the same count they are
        // reused and only their texts and checks change. Button id i is the item index, placed at
        // row i / columns, column i % columns: with 3 columns, item 4 goes to row 1, column 1.
        // columns must be positive.
        if (group->buttons().size() != static_cast<int>(items.size())) {
            for (QAbstractButton* b : group->buttons()) delete b;
            for (int i = 0; i < static_cast<int>(items.size()); ++i) {
                auto* radio = new QRadioButton(box);
                group->addButton(radio, i);
                grid->addWidget(radio, i / columns, i % columns);
            }
        }
        // An exclusive group cannot show "nothing selected" (item index -1).
        group->setExclusive(false);
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            QAbstractButton* radio = group->button(i);
            const QSignalBlocker block(radio);
            radio->setText(qs(items[i]));
            // Every button is unchecked when itemIndex is -1 or out of range.
            radio->setChecked(i == m.itemIndex());
        }
        group->setExclusive(true);
        box->setTitle(qs(m.caption()));
        showCommon(box, m);
    };
    observe(box, m, refresh);
    QObject::connect(group, &QButtonGroup::idClicked,
                     [apply = userChange(refresh), &m](int index) { apply([&m, index] { m.setItemIndex(index); }); });
}

void Binder::bind(QComboBox* w, kit::ComboBox& m) {
    auto refresh = [w, &m] {
        const QSignalBlocker block(w);
        const auto& items = m.items();
        bool same = w->count() == static_cast<int>(items.size());
        // The list is refilled only when the count or any item text differs, so an unchanged list
        // keeps its state across refreshes.
        for (int i = 0; same && i < w->count(); ++i) same = w->itemText(i) == qs(items[i]);
        if (!same) {
            w->clear();
            for (const auto& item : items) w->addItem(qs(item));
        }
        // The list's text need not be one of its items (a prompt, "no port").
        int index = m.itemIndex() >= 0 ? m.itemIndex() : m.indexOf(m.text());
        if (index < 0) w->setPlaceholderText(qs(m.text()));
        w->setCurrentIndex(index);
        showCommon(w, m);
    };
    observe(w, m, refresh);
    // activated fires only on the operator's choice, not on the setCurrentIndex in refresh.
    QObject::connect(w, &QComboBox::activated,
                     [apply = userChange(refresh), &m](int index) { apply([&m, index] { m.setItemIndex(index); }); });
}

void Binder::bind(QLineEdit* w, kit::Edit& m, QLabel* caption) {
    auto refresh = [w, &m, caption] {
        const QSignalBlocker block(w);
        const QString text = qs(m.text());
        // The length limit holds for typing only: a text the program sets is
        // shown whole.
        w->setMaxLength(m.maxLength() > 0 ? std::max<int>(m.maxLength(), text.size()) : 32767);
        // setText is skipped when the text is unchanged, so a refresh after each keystroke does
        // not reset the cursor.
        if (w->text() != text) w->setText(text);
        w->setReadOnly(m.readOnly());
        showCommon(w, m);
        showCaption(caption, m);
    };
    observe(w, m, refresh);
    // textEdited fires only for the operator's edits. Each edit goes to the model through the
    // guard and is then shown back.
    QObject::connect(w, &QLineEdit::textEdited, [apply = userChange(refresh), &m](const QString& text) {
        apply([&m, text] { m.setText(text.toStdString()); });
    });
}

void Binder::bind(QLabel* w, kit::Label& m) {
    observe(w, m, [w, &m] {
        w->setText(qs(m.caption()));
        // The colour goes into a copy of the palette's WindowText and the weight into a copy of
        // the font, keeping the label's other settings.
        QPalette palette = w->palette();
        palette.setColor(QPalette::WindowText, qcolour(m.fontColour()));
        w->setPalette(palette);
        QFont font = w->font();
        font.setBold(m.bold());
        w->setFont(font);
        showCommon(w, m);
    });
}

void Binder::bind(QGroupBox* w, kit::Group& m) {
    observe(w, m, [w, &m] {
        w->setTitle(qs(m.caption()));
        showCommon(w, m);
    });
}

void Binder::bind(QStatusBar* w, kit::StatusBar& m) {
    // The label list is shared by every run of the observer. Labels are only added, each with its
    // width taken once from the model when it is made.
    auto panels = std::make_shared<std::vector<QLabel*>>();
    observe(w, m, [w, &m, panels] {
        const auto& model = m.panels();
        while (panels->size() < model.size()) {
            auto* label = new QLabel(w);
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setFixedWidth(model[panels->size()].width);
            w->addWidget(label);
            panels->push_back(label);
        }
        // Only the first model.size() labels get new text.
        for (size_t i = 0; i < model.size(); ++i) (*panels)[i]->setText(qs(model[i].text));
        showCommon(w, m);
    });
}

void Binder::bind(QTabWidget* w, kit::PageControl& m, const std::vector<QWidget*>& pages) {
    const auto& models = m.pages();
    // Model pages and widgets are paired up to the shorter of the two lists, and extras on either
    // side are left out. Each tab's index is fixed when it is added.
    for (size_t i = 0; i < models.size() && i < pages.size(); ++i) {
        kit::Page& page = *models[i];
        const int index = w->addTab(pages[i], qs(page.caption()));
        observe(pages[i], page, [w, index, &page] {
            const QSignalBlocker block(w);
            w->setTabText(index, qs(page.caption()));
            w->setTabVisible(index, page.tabVisible());
            w->setTabEnabled(index, page.enabled());
        });
    }
    auto refresh = [w, &m] {
        const QSignalBlocker block(w);
        const auto& models = m.pages();
        // The current tab follows the model's active page. If that page is not among the model's
        // pages, the current tab stays as it is.
        const auto active = std::find(models.begin(), models.end(), m.activePage());
        if (active != models.end()) w->setCurrentIndex(static_cast<int>(active - models.begin()));
        showCommon(w, m);
    };
    observe(w, m, refresh);
    QObject::connect(w, &QTabWidget::currentChanged, [apply = userChange(refresh), &m](int index) {
        // currentChanged reports -1 when no tab is left. That, and any index past the model's
        // pages, is ignored.
        if (index < 0 || index >= static_cast<int>(m.pages().size())) return;
        apply([&m, index] { m.setActivePage(*m.pages()[index]); });
    });
}

}  // namespace gui
