/*
 * Lets the main window act on Space and Enter before the focused control gets them. KeyPreview is
 * an event filter that acts once per key press, at the widget where the press starts, and only for
 * the watched window. It passes the key to onKey together with FocusedControlOf, which maps the
 * focus widget to a control kind through KindOf and takes the widget's object name. When onKey
 * returns true, the press is swallowed.
 */
#include "gui/KeyPreview.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>

namespace gui {

namespace {

kit::ControlKind KindOf(const QWidget* w) {
    using K = kit::ControlKind;
    // Order matters: a spin box or combo box is checked before QLineEdit, and QCheckBox and
    // QRadioButton before QAbstractButton, from which both derive. Otherwise a check box would be
    // reported as a Button.
    if (qobject_cast<const QAbstractSpinBox*>(w)) return K::SpinEdit;
    if (qobject_cast<const QComboBox*>(w)) return K::ComboBox;
    if (qobject_cast<const QLineEdit*>(w)) return K::Edit;
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(w)) return text->isReadOnly() ? K::Memo : K::Edit;
    if (const auto* text = qobject_cast<const QTextEdit*>(w)) return text->isReadOnly() ? K::Memo : K::Edit;
    if (qobject_cast<const QTableView*>(w)) return K::Grid;
    if (qobject_cast<const QListView*>(w)) return K::ListBox;
    if (qobject_cast<const QProgressBar*>(w)) return K::Gauge;
    if (qobject_cast<const QCheckBox*>(w)) return K::CheckBox;
    if (qobject_cast<const QRadioButton*>(w)) return K::RadioGroup;
    if (qobject_cast<const QAbstractButton*>(w)) return K::Button;
    return K::Other;
}

}  // namespace

kit::FocusedControl FocusedControlOf(const QWidget* focus, const QWidget* window) {
    // No focus, or the window itself holding it, gives a default-constructed FocusedControl.
    if (!focus || focus == window) return {};
    // The line edit inside a spin box or a combo box is part of that control.
    if (qobject_cast<const QLineEdit*>(focus) && focus->parentWidget() &&
        (qobject_cast<const QAbstractSpinBox*>(focus->parentWidget()) ||
         qobject_cast<const QComboBox*>(focus->parentWidget())))
        focus = focus->parentWidget();
    return {KindOf(focus), focus->objectName().toStdString()};
}

KeyPreview::KeyPreview(QWidget* window, std::function<bool(char key, const kit::FocusedControl& focus)> onKey)
    : QObject(window), window_(window), onKey_(std::move(onKey)) {}

bool KeyPreview::eventFilter(QObject* target, QEvent* event) {
    // window_ becomes null once the window is destroyed, and then every event passes through.
    if (event->type() != QEvent::KeyPress || !target->isWidgetType() || !window_) return false;
    auto* widget = static_cast<QWidget*>(target);
    // An ignored key travels on from the focus widget to its parents, and
    // the application filter sees every step: act only where it starts.
    const QWidget* focus = QApplication::focusWidget();
    // With no focus widget, only the press as it reaches a top-level window counts.
    if (focus ? widget != focus : !widget->isWindow()) return false;
    if (widget->window() != window_) return false;  // a dialog or popup has the keys

    const auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl, Alt or Meta combinations pass through, so shortcuts still work. Shift does not stop
    // the key.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (key->key()) {
        // The callback's answer is the filter's result: true consumes the key, and false lets the
        // control handle it.
        case Qt::Key_Space: return onKey_(' ', FocusedControlOf(focus, window_));
        case Qt::Key_Return:
        case Qt::Key_Enter: return onKey_('\r', FocusedControlOf(focus, window_));
        default: return false;
    }
}

}  // namespace gui
