/*
 * Implements kit::Ui for the command line. Every box goes through Print, which records "kind:
 * text" in shown_, writes a prefixed line to the error stream and hands the text to OnBox. Each
 * question is printed with the answer it gets and then declined. File dialogs take their answers,
 * in order, from the queue that QueueFile fills. Dialog models are run by the script registered
 * under their name, and are cancelled when no script is registered.
 */
#include "cli/ConsoleUi.h"

#include <ostream>

namespace cli {

ConsoleUi::ConsoleUi(std::ostream& err) : err_(err) {}

void ConsoleUi::Print(const std::string& kind, const std::string& text) {
    shown_.push_back(kind + ": " + text);
    // Flushed at once, so each box line is written before the call returns even when the stream is
    // buffered.
    err_ << "rombexzoz-cli: " << text << '\n' << std::flush;
    if (OnBox) OnBox(text);
}

void ConsoleUi::showInformation(const std::string& text) { Print("information", text); }
void ConsoleUi::showMessage(const std::string& text) { Print("message", text); }

void ConsoleUi::showError(const std::string& text) {
    // Only error boxes are counted; commands read ErrorCount to tell that a step failed.
    ++errors_;
    Print("error", kit::ErrorBoxText(text));
}

bool ConsoleUi::askYesAbort(const std::string& text) {
    Print("yesabort", text + " (Abort)");
    return false;
}

bool ConsoleUi::askYesNo(const std::string& text) {
    Print("yesno", text + " (No)");
    return false;
}

std::optional<std::string> ConsoleUi::askPassword(const std::string& prompt) {
    Print("password", prompt + " (Cancel)");
    return std::nullopt;
}

kit::FileDialogResult ConsoleUi::NextFile() {
    // With nothing queued the result is a default FileDialogResult, which stands for a cancelled
    // dialog.
    if (files_.empty()) return {};
    auto result = files_.front();
    files_.pop_front();
    return result;
}

kit::FileDialogResult ConsoleUi::openFile(const kit::FileDialogRequest&) { return NextFile(); }
kit::FileDialogResult ConsoleUi::saveFile(const kit::FileDialogRequest&) { return NextFile(); }

kit::ModalResult ConsoleUi::runModal(kit::DialogModel& dialog) {
    const auto it = dialogs_.find(dialog.dialogName());
    if (it == dialogs_.end()) return kit::ModalResult::Cancel;
    return it->second(dialog);
}

void ConsoleUi::QueueFile(std::string path, int filterIndex) { files_.push_back({true, std::move(path), filterIndex}); }

void ConsoleUi::AnswerDialog(const std::string& dialogName, DialogScript script) {
    // Registering a second script under the same name replaces the first.
    dialogs_[dialogName] = std::move(script);
}

}  // namespace cli
