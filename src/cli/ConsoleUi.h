#pragma once
// The command line's answer to everything modal: message boxes become lines
// on standard error, a Yes/Abort box is answered Abort, a Yes/No box No, file dialogs take
// the paths the arguments gave, and dialog models are answered by the
// scripts the command registered for them.
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "kit/Ui.h"

namespace cli {

class ConsoleUi : public kit::Ui {
public:
    explicit ConsoleUi(std::ostream& err);

    void showInformation(const std::string& text) override;
    void showMessage(const std::string& text) override;
    void showError(const std::string& text) override;
    bool askYesAbort(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    // No one types a password into a command's output: cancelled (the
    // command line takes it from --unlock-file).
    std::optional<std::string> askPassword(const std::string& prompt) override;
    kit::FileDialogResult openFile(const kit::FileDialogRequest& request) override;
    kit::FileDialogResult saveFile(const kit::FileDialogRequest& request) override;
    kit::ModalResult runModal(kit::DialogModel& dialog) override;
    void showAbout() override {}
    void setClipboardText(const std::string&) override {}
    void beep() override {}
    void playSound(kit::Sound) override {}

    // The next file dialogs are answered with these, in order; a dialog
    // with no answer left is cancelled.
    void QueueFile(std::string path, int filterIndex = 1);
    // A dialog model of this name is answered by the script.
    using DialogScript = std::function<kit::ModalResult(kit::DialogModel&)>;
    void AnswerDialog(const std::string& dialogName, DialogScript script);

    // Every box text shown, in order ("error: ...", "message: ...").
    const std::vector<std::string>& Shown() const { return shown_; }
    int ErrorCount() const { return errors_; }
    // Called with each box's text (the command's output keeps it as the
    // reason of an error that ends the command).
    std::function<void(const std::string&)> OnBox;

private:
    void Print(const std::string& kind, const std::string& text);
    kit::FileDialogResult NextFile();

    std::ostream& err_;
    std::deque<kit::FileDialogResult> files_;
    std::map<std::string, DialogScript> dialogs_;
    std::vector<std::string> shown_;
    int errors_ = 0;
};

}  // namespace cli
