/*
 * Stands in for the user interface. Every box, question, file dialog and modal dialog is appended
 * to `shown` as a kind and text, in call order. Each question takes its reply from its own queue,
 * which the test fills beforehand; replies are consumed front first, once each. An empty queue
 * gives a refusal: false, no password, an empty file result, or Cancel. Clipboard text, beep count
 * and played sounds are kept in separate fields. texts() filters the record by kind.
 */
#pragma once
// A Ui that records every modal thing shown and answers from queues.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/Ui.h"

namespace testing_support {

class ScriptedUi : public kit::Ui {
public:
    struct Shown {
        std::string kind;  // "information", "message", "error", "yesabort", "yesno", "password", "open", "save",
                           // "modal", "about"
        std::string text;
    };

    void showInformation(const std::string& text) override { shown.push_back({"information", text}); }
    void showMessage(const std::string& text) override { shown.push_back({"message", text}); }
    // The text is stored after passing through kit::ErrorBoxText, so tests compare against the
    // formatted box text rather than the raw argument.
    void showError(const std::string& text) override { shown.push_back({"error", kit::ErrorBoxText(text)}); }
    bool askYesAbort(const std::string& text) override {
        shown.push_back({"yesabort", text});
        // With no answer queued, the reply is false, just as for yesNo.
        if (yesAbortAnswers.empty()) return false;
        const bool yes = yesAbortAnswers.front();
        yesAbortAnswers.pop_front();
        return yes;
    }
    bool askYesNo(const std::string& text) override {
        shown.push_back({"yesno", text});
        if (yesNoAnswers.empty()) return false;
        const bool yes = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return yes;
    }
    std::optional<std::string> askPassword(const std::string& prompt) override {
        shown.push_back({"password", prompt});
        // The prompt is recorded before the queue is checked, so a cancelled prompt still shows up
        // in `shown`.
        if (passwordAnswers.empty()) return std::nullopt;
        auto answer = passwordAnswers.front();
        passwordAnswers.pop_front();
        return answer;
    }
    kit::FileDialogResult openFile(const kit::FileDialogRequest& request) override {
        shown.push_back({"open", request.title});
        // The title goes into `shown` and the whole request into fileRequests, so tests can
        // inspect filters and default names.
        fileRequests.push_back(request);
        return nextFile();
    }
    kit::FileDialogResult saveFile(const kit::FileDialogRequest& request) override {
        shown.push_back({"save", request.title});
        fileRequests.push_back(request);
        return nextFile();
    }
    kit::ModalResult runModal(kit::DialogModel& dialog) override {
        shown.push_back({"modal", dialog.dialogName()});
        if (modalScript.empty()) return kit::ModalResult::Cancel;
        // The script is moved out and popped before it runs. If the script opens a nested modal,
        // that modal gets the next script and not this one again.
        auto script = std::move(modalScript.front());
        modalScript.pop_front();
        return script(dialog);
    }
    void showAbout() override { shown.push_back({"about", ""}); }
    void setClipboardText(const std::string& text) override { clipboard = text; }
    void beep() override { ++beeps; }
    void playSound(kit::Sound sound) override { sounds.push_back(sound); }

    // Texts shown of one kind, in order.
    std::vector<std::string> texts(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& s : shown)
            if (s.kind == kind) out.push_back(s.text);
        return out;
    }

    std::vector<Shown> shown;
    std::vector<kit::FileDialogRequest> fileRequests;  // every file dialog, as asked
    std::deque<bool> yesAbortAnswers;
    std::deque<bool> yesNoAnswers;  // none left: No
    std::deque<kit::FileDialogResult> fileAnswers;
    std::deque<std::optional<std::string>> passwordAnswers;  // none left: cancelled
    std::deque<std::function<kit::ModalResult(kit::DialogModel&)>> modalScript;
    std::string clipboard;
    int beeps = 0;
    std::vector<kit::Sound> sounds;  // every sound played, in order

private:
    // Open and save dialogs share this single queue in call order. An empty queue gives a
    // default-constructed result.
    kit::FileDialogResult nextFile() {
        if (fileAnswers.empty()) return {};
        auto r = fileAnswers.front();
        fileAnswers.pop_front();
        return r;
    }
};

}  // namespace testing_support
