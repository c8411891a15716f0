// Bindings of the main menu and the context menus.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "gui/Binder.h"
#include "gui/Observe.h"

namespace gui {

// Each top-level item of the main menu gets its own submenu on the bar, added with an empty title;
// bindMenu's observer writes the caption, visibility and enabled state into it.
void Binder::bind(QMenuBar* bar, kit::MenuItem& mainMenu) {
    for (kit::MenuItem* item : mainMenu.items()) bindMenu(bar->addMenu(QString()), *item);
}

// The menu is parented to owner, so it lives as long as owner. A context-menu request gives a
// point in owner's coordinates, which is mapped to the screen before the popup.
void Binder::bindPopup(QWidget* owner, kit::MenuItem& popup) {
    auto* menu = new QMenu(owner);
    bindMenu(menu, popup);
    owner->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(owner, &QWidget::customContextMenuRequested,
                     [owner, menu](const QPoint& at) { menu->popup(owner->mapToGlobal(at)); });
}

void Binder::bindMenu(QMenu* menu, kit::MenuItem& model) {
    QAction* own = menu->menuAction();
    observe(own, model, [menu, own, &model] {
        menu->setTitle(qs(model.caption()));
        own->setVisible(model.visible());
        own->setEnabled(model.enabled());
    });
    for (kit::MenuItem* child : model.items()) {
        kit::MenuItem& item = *child;
        // An item with children becomes a nested submenu, bound the same way recursively. Only
        // items without children become plain actions or separators.
        if (!item.items().empty()) {
            bindMenu(menu->addMenu(QString()), item);
            continue;
        }
        QAction* action = item.isSeparator() ? menu->addSeparator() : menu->addAction(QString());
        observe(action, item, [action, &item] {
            // Separators take no text or shortcut, only visibility and enabled state. They are
            // also the only leaf items left without a triggered connection below.
            if (!item.isSeparator()) {
                action->setText(qs(item.caption()));
                action->setShortcut(QKeySequence(qs(item.shortcut()), QKeySequence::PortableText));
            }
            action->setVisible(item.visible());
            action->setEnabled(item.enabled());
        });
        if (!item.isSeparator())
            QObject::connect(action, &QAction::triggered,
                             [invoke = invoke_, &item] { invoke([&item] { item.click(); }); });
    }
}

}  // namespace gui
