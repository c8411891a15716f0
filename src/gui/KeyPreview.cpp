#include "gui/KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>

namespace gui {

KeyPreview::KeyPreview(QWidget* window, std::function<void(char key)> onKey)
    : QObject(window), window_(window), onKey_(std::move(onKey)) {}

bool KeyPreview::eventFilter(QObject* target, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !target->isWidgetType() || !window_) return false;
    auto* widget = static_cast<QWidget*>(target);
    // An ignored key travels on from the focus widget to its parents, and
    // the application filter sees every step: act only where it starts.
    const QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : !widget->isWindow()) return false;
    if (widget->window() != window_) return false;  // a dialog or popup has the keys

    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (key->key()) {
        case Qt::Key_Space:
            onKey_(' ');
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            onKey_('\r');
            break;
        default:
            break;
    }
    return false;
}

}  // namespace gui
