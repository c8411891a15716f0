/*
 * A spin box that keeps no value of its own: typed edits go to onTextEdited and arrow or key steps
 * go to onStep, while setStepLimits decides which arrows are live. Binder::bind joins it to a
 * kit::SpinEdit. It redraws text, limits and arrows from the model on every change, and turns
 * edits and steps into model updates through userChange.
 */
#include "gui/SpinEditWidget.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "gui/Binder.h"
#include "gui/Observe.h"

namespace gui {

SpinEditWidget::SpinEditWidget(QWidget* parent) : QAbstractSpinBox(parent) {
    // Passing the current flag still installs the first validator, because the early return below
    // only applies once a validator exists.
    setAllowNegative(allowNegative_);
    setAccelerated(true);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onTextEdited) onTextEdited(text);
    });
}

void SpinEditWidget::setAllowNegative(bool on) {
    if (lineEdit()->validator() && on == allowNegative_) return;
    allowNegative_ = on;
    // Only digits can be typed, as in the classic spin edit.
    const QRegularExpression digits(on ? QStringLiteral("-?[0-9]*") : QStringLiteral("[0-9]*"));
    const QValidator* old = lineEdit()->validator();
    lineEdit()->setValidator(new QRegularExpressionValidator(digits, this));
    // The old validator is deleted after being replaced; with this as its parent it would
    // otherwise stay until the widget is destroyed.
    delete old;
}

void SpinEditWidget::setStepLimits(bool canStepUp, bool canStepDown) {
    canStepUp_ = canStepUp;
    canStepDown_ = canStepDown;
    update();
}

void SpinEditWidget::showText(const QString& text) {
    // Setting the same text again would move the cursor to the end while the user is typing.
    if (lineEdit()->text() != text) lineEdit()->setText(text);
}

// Zero or less means no limit; 32767 is QLineEdit's default maximum length.
void SpinEditWidget::setTypedLimit(int characters) { lineEdit()->setMaxLength(characters > 0 ? characters : 32767); }

void SpinEditWidget::stepBy(int steps) {
    // The text is not changed here; the model changes, and its refresh shows the new value.
    if (onStep) onStep(steps);
}

QAbstractSpinBox::StepEnabled SpinEditWidget::stepEnabled() const {
    // A read-only box turns off both arrows whatever the limits say.
    if (isReadOnly()) return StepNone;
    StepEnabled enabled = StepNone;
    if (canStepUp_) enabled |= StepUpEnabled;
    if (canStepDown_) enabled |= StepDownEnabled;
    return enabled;
}

void Binder::bind(SpinEditWidget* w, kit::SpinEdit& m, QLabel* caption) {
    auto refresh = [w, &m, caption] {
        const QString text = qs(m.text());
        // The limit is raised to the text's own length so text from the model is never cut:
        // maxLength 4 with "12345" gives a limit of 5.
        w->setTypedLimit(m.maxLength() > 0 ? std::max<int>(m.maxLength(), text.size()) : 0);
        w->showText(text);
        w->setAllowNegative(m.minValue() < 0);
        // Equal bounds mean no bounds.
        const bool bounded = m.minValue() != m.maxValue();
        const int64_t value = m.value();
        // With bounds 0..10 and value 10, up is off and down is on; when both bounds are equal,
        // both arrows stay on.
        w->setStepLimits(!bounded || value < m.maxValue(), !bounded || value > m.minValue());
        showCommon(w, m);
        showCaption(caption, m);
    };
    observe(w, m, refresh);
    const Invoker apply = userChange(refresh);
    w->onTextEdited = [apply, &m](const QString& text) { apply([&m, text] { m.setText(text.toStdString()); }); };
    w->onStep = [apply, &m](int steps) {
        apply([&m, steps] {
            int64_t value = m.value() + steps * m.increment();
            // For example, value 8, increment 5 and one step give 13, which is clamped to 10;
            // equal bounds skip the clamp.
            if (m.minValue() != m.maxValue()) value = std::clamp(value, m.minValue(), m.maxValue());
            m.setValue(value);
        });
    };
}

}  // namespace gui
