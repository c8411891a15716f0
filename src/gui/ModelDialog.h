#pragma once
// The Qt window of a dialog model: widgets bound to the model's controls,
// the model's handlers run through a guard, and the window closes as soon
// as a handler has given the model a result (OK, Cancel). Escape and the
// close box press the model's Cancel button.
#include <QDialog>
#include <functional>

#include "gui/Binder.h"
#include "kit/Ui.h"

namespace gui {

class ModelDialog : public QDialog {
public:
    // result reads the model's result, which is None when the window opens
    // (the model's FormShow clears it); cancel is the model's Cancel button.
    ModelDialog(QWidget* parent, const Invoker& invoke, std::function<kit::ModalResult()> result, kit::Button& cancel);

    // Shows the window modally (centred on its parent) until it closes, and
    // returns the model's result; Cancel when the model gave none.
    kit::ModalResult runModal();

protected:
    // A new widget of type W in this window for a control of the model,
    // named after it and bound to it (extra: what the binding takes besides).
    template <class W, class M, class... Extra>
    W* bound(M& model, Extra... extra) {
        auto* widget = new W(this);
        widget->setObjectName(QString::fromStdString(model.name()));
        binder_.bind(widget, model, extra...);
        return widget;
    }
    void reject() override;

private:
    void closeWhenAnswered();

    Invoker invoke_;
    std::function<kit::ModalResult()> result_;
    kit::Button& cancel_;
    Binder binder_;
};

}  // namespace gui
