#pragma once
// Everything modal goes through this interface: the Qt view implements it
// with real boxes, tests with a scripted double that records and answers.
#include <optional>
#include <string>

namespace kit {

// A dialog's own model (chip selection, protection, offset address, ...).
class DialogModel {
public:
    virtual ~DialogModel() = default;
    virtual std::string dialogName() const = 0;
};

// The two sounds of a production cycle: a chip passed, a chip failed.
enum class Sound { Pass, Fail };

enum class ModalResult { None, Ok, Cancel, Yes, No, Abort };

struct FileDialogRequest {
    std::string title;
    std::string filter;  // "Hex files (*.hex)|*.hex|All files (*.*)|*.*"
    std::string defaultExt;
    int filterIndex = 1;  // 1-based, as the dialogs count it
    std::string fileName;
    std::string initialDir;
};

struct FileDialogResult {
    bool accepted = false;
    std::string path;
    int filterIndex = 1;
};

class Ui {
public:
    virtual ~Ui() = default;

    // Information box with an OK button and the toolkit's standard caption.
    virtual void showInformation(const std::string& text) = 0;
    // Simple message box with the application title as caption (app::kAppTitle).
    virtual void showMessage(const std::string& text) = 0;
    // Error box (stop icon, application title); shows the text with a full
    // stop appended.
    virtual void showError(const std::string& text) = 0;
    // Error box with Yes and Abort; true when the operator chose Yes.
    virtual bool askYesAbort(const std::string& text) = 0;
    // Question box with Yes and No, No the default; true when the operator
    // chose Yes.
    virtual bool askYesNo(const std::string& text) = 0;

    // Asks for a password (the typed text is not shown); nothing when the
    // operator cancelled or no one can type one here.
    virtual std::optional<std::string> askPassword(const std::string& prompt) = 0;

    virtual FileDialogResult openFile(const FileDialogRequest& request) = 0;
    virtual FileDialogResult saveFile(const FileDialogRequest& request) = 0;
    virtual ModalResult runModal(DialogModel& dialog) = 0;

    virtual void showAbout() = 0;
    virtual void setClipboardText(const std::string& text) = 0;
    virtual void beep() = 0;
    // A short sound for a chip's end; the system beep where there is nothing
    // better.
    virtual void playSound(Sound) { beep(); }
};

// The text the error box shows for an error message.
inline std::string ErrorBoxText(const std::string& message) { return message + "."; }

}  // namespace kit
