#pragma once
// Shared plumbing of the bindings: a widget listening to its control model.
#include <QColor>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "kit/Controls.h"

namespace gui {

inline QString qs(const std::string& text) { return QString::fromStdString(text); }

inline QColor qcolour(kit::Colour c) { return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | c)); }

// Runs refresh on every change of the model for as long as the target
// lives (the target owns the connection: a destroyed widget leaves nothing
// behind in the model, and a model gone first leaves the widget be), and
// once now so the target starts out showing the model. Other listeners of
// the model are not disturbed.
inline void observe(QObject* target, kit::Control& model, std::function<void()> refresh) {
    QPointer<QObject> alive(target);
    auto connection = std::make_shared<kit::Connection>(model.changed.connect([alive, refresh] {
        if (alive) refresh();
    }));
    QObject::connect(target, &QObject::destroyed, [connection] { connection->disconnect(); });
    refresh();
}

// Shows or hides a widget that lives inside a window (it shows when its
// window does); the widget must have its parent already.
inline void setShown(QWidget* w, bool shown) {
    const bool now = w->parentWidget() ? w->isVisibleTo(w->parentWidget()) : w->isVisible();
    if (now != shown) w->setVisible(shown);
}

// Visibility, enabled state and hint, common to every control kind.
inline void showCommon(QWidget* w, const kit::Control& m) {
    setShown(w, m.visible());
    if (w->testAttribute(Qt::WA_ForceDisabled) == m.enabled()) w->setEnabled(m.enabled());
    const QString hint = qs(m.hint());
    if (w->toolTip() != hint) w->setToolTip(hint);
}

// The label beside an edit shows the edit's caption and follows its state.
inline void showCaption(QLabel* caption, const kit::Control& m) {
    if (!caption) return;
    caption->setText(qs(m.caption()));
    setShown(caption, m.visible());
    caption->setEnabled(m.enabled());
}

}  // namespace gui
