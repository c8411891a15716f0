#pragma once
// The boxes as the production face shows them: while the production view is
// the active face, success and information boxes become a notice on its
// notification line instead of a box to click away; errors, questions,
// dialogs and everything else still go to the real Ui. The one place that
// decides this for both faces: the view hands this object to the form in
// place of its own Ui.
#include <optional>
#include <string>

#include "kit/Signal.h"
#include "kit/Ui.h"

namespace app {

class ProductionUi : public kit::Ui {
public:
    explicit ProductionUi(kit::Ui& inner) : inner_(inner) {}

    // Set while the production view is the active face.
    void setProductionActive(bool active) { active_ = active; }
    bool productionActive() const { return active_; }
    // A box's text that became a notice.
    kit::Signal<const std::string&> Noticed;

    void showInformation(const std::string& text) override;
    void showMessage(const std::string& text) override;
    void showError(const std::string& text) override { inner_.showError(text); }
    bool askYesAbort(const std::string& text) override { return inner_.askYesAbort(text); }
    bool askYesNo(const std::string& text) override { return inner_.askYesNo(text); }
    kit::FileDialogResult openFile(const kit::FileDialogRequest& request) override { return inner_.openFile(request); }
    kit::FileDialogResult saveFile(const kit::FileDialogRequest& request) override { return inner_.saveFile(request); }
    kit::ModalResult runModal(kit::DialogModel& dialog) override { return inner_.runModal(dialog); }
    void showAbout() override { inner_.showAbout(); }
    void setClipboardText(const std::string& text) override { inner_.setClipboardText(text); }
    void beep() override { inner_.beep(); }
    void playSound(kit::Sound sound) override { inner_.playSound(sound); }
    std::optional<std::string> askPassword(const std::string& prompt) override { return inner_.askPassword(prompt); }

private:
    kit::Ui& inner_;
    bool active_ = false;
};

}  // namespace app
