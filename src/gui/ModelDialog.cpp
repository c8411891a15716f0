#include "gui/ModelDialog.h"

namespace gui {

ModelDialog::ModelDialog(QWidget* parent, const Invoker& invoke, std::function<kit::ModalResult()> result,
                         kit::Button& cancel)
    : QDialog(parent),
      invoke_([this, invoke](const std::function<void()>& handler) {
          invoke(handler);
          closeWhenAnswered();
      }),
      result_(std::move(result)),
      cancel_(cancel),
      binder_(invoke_) {
    // A dialog border: title and close box, no help button, not resizable.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

kit::ModalResult ModelDialog::runModal() {
    exec();
    const kit::ModalResult result = result_();
    return result == kit::ModalResult::None ? kit::ModalResult::Cancel : result;
}

void ModelDialog::closeWhenAnswered() {
    const kit::ModalResult result = result_();
    if (result != kit::ModalResult::None) done(result == kit::ModalResult::Ok ? Accepted : Rejected);
}

void ModelDialog::reject() {
    invoke_([this] { cancel_.click(); });
    // A Cancel the model refused still closes the window.
    if (isVisible()) done(Rejected);
}

}  // namespace gui
