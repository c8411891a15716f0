#pragma once
// The main window sees key presses before its controls: Space and Enter,
// wherever the focus is in the window, go to the form first and then on to
// the focused control as usual.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace gui {

class KeyPreview : public QObject {
public:
    // onKey gets ' ' for Space and '\r' for Enter (main or keypad).
    KeyPreview(QWidget* window, std::function<void(char key)> onKey);

protected:
    bool eventFilter(QObject* target, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    std::function<void(char)> onKey_;
};

}  // namespace gui
