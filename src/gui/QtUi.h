#pragma once
// The modal things of the system shown with Qt: message boxes, file dialogs,
// the dialogs of the dialog models, the about box, clipboard and beep.
// In scripted mode (screenshots, smoke runs) nothing is shown: each box is
// printed to the given stream and answered with its default button, so a
// run without an operator never blocks.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "kit/Ui.h"

class QSoundEffect;

namespace gui {

class QtUi : public kit::Ui {
public:
    // Shows a dialog model's window modally and returns how it was closed.
    using DialogFactory = std::function<kit::ModalResult(kit::DialogModel& dialog, QWidget* parent)>;

    // Knows the windows of the chip dialogs from the start.
    QtUi();
    ~QtUi() override;

    // The window the boxes are modal to.
    void setParentWindow(QWidget* window) { parent_ = window; }
    // nullptr: interactive.
    void setScripted(std::ostream* log) { scripted_ = log; }
    bool scripted() const { return scripted_ != nullptr; }
    void registerDialog(const std::string& dialogName, DialogFactory factory);

    void showInformation(const std::string& text) override;
    void showMessage(const std::string& text) override;
    void showError(const std::string& text) override;
    bool askYesAbort(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    std::optional<std::string> askPassword(const std::string& prompt) override;
    kit::FileDialogResult openFile(const kit::FileDialogRequest& request) override;
    kit::FileDialogResult saveFile(const kit::FileDialogRequest& request) override;
    kit::ModalResult runModal(kit::DialogModel& dialog) override;
    void showAbout() override;
    void setClipboardText(const std::string& text) override;
    void beep() override;
    // The pass and fail sounds (Qt Multimedia); the system beep where there
    // is no audio output, nothing in a scripted or offscreen run.
    void playSound(kit::Sound sound) override;

private:
    kit::FileDialogResult fileDialog(const kit::FileDialogRequest& request, bool save);
    void print(const char* kind, const std::string& text, const char* answer = nullptr);

    QPointer<QWidget> parent_;
    std::ostream* scripted_ = nullptr;
    std::map<std::string, DialogFactory> dialogs_;
    // Made at the first sound (QtUiSounds.cpp).
    std::unique_ptr<QSoundEffect> passSound_, failSound_;
};

}  // namespace gui
