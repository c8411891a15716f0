#pragma once
// A numeric edit with up/down arrows whose text is what the operator typed:
// unlike QSpinBox it never rewrites or clamps the text, since the model
// reads the text itself. Steps are handed to the binding, which applies the
// model's increment and bounds.
#include <QAbstractSpinBox>
#include <functional>

namespace gui {

class SpinEditWidget : public QAbstractSpinBox {
public:
    explicit SpinEditWidget(QWidget* parent = nullptr);

    // Whether the arrows may step up or down from the current value.
    void setStepLimits(bool canStepUp, bool canStepDown);
    void setAllowNegative(bool on);
    // Shows the text as it stands (no clamping, no reformatting).
    void showText(const QString& text);
    // At most this many characters can be typed; 0: no limit.
    void setTypedLimit(int characters);

    std::function<void(int steps)> onStep;
    std::function<void(const QString& text)> onTextEdited;

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    bool canStepUp_ = true;
    bool canStepDown_ = true;
    bool allowNegative_ = false;
};

}  // namespace gui
