#pragma once
// The main window sees key presses before its controls. Space and Enter go
// to the form first, with the kind of control that has the focus; the form
// says whether it used the key (then the control never sees it) or leaves
// it to the control.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "kit/Controls.h"

namespace gui {

// The kind and model name of the control a focus widget belongs to.
kit::FocusedControl FocusedControlOf(const QWidget* focus, const QWidget* window);

class KeyPreview : public QObject {
public:
    // onKey gets ' ' for Space and '\r' for Enter (main or keypad) and
    // returns true when it used the key.
    KeyPreview(QWidget* window, std::function<bool(char key, const kit::FocusedControl& focus)> onKey);

protected:
    bool eventFilter(QObject* target, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    std::function<bool(char, const kit::FocusedControl&)> onKey_;
};

}  // namespace gui
