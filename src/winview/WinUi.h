#pragma once
// The modal things of the system shown with Win32: message boxes, the
// standard open and save dialogs, the dialogs of the dialog models, the
// about box, clipboard, beep and sounds. In scripted mode (screenshots,
// smoke runs) nothing is shown: each box is printed to the given stream and
// answered with its default button, so a run without an operator never
// blocks.
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "kit/Ui.h"
#include "winview/Win32.h"

namespace winview {

// The about box's lines.
inline constexpr const char* kProductLine = "Rombex200ZOZ Flash MCU Programmer";
inline constexpr const char* kVersionLine = "Version V4.3";

// A filter of the form's file requests ("Hex files (*.hex)|*.hex|All files
// (*.*)|*.*") as the open and save dialogs take it: pairs of texts ended by
// NULs, the whole ended by another.
std::wstring DialogFilter(const std::string& filter);

class WinUi : public kit::Ui {
public:
    // Shows a dialog model's window modally and returns how it was closed.
    using DialogFactory = std::function<kit::ModalResult(kit::DialogModel& dialog, HWND parent)>;

    // Shows the view's dialogs (RegisterDialogs in Dialogs.h).
    WinUi();

    // The window the boxes are modal to.
    void setParentWindow(HWND window) { parent_ = window; }
    HWND parentWindow() const { return parent_; }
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
    // The pass and fail sounds: the system's own sounds.
    void playSound(kit::Sound sound) override;

    // Asks for a password when a dialog for it is registered (by the name
    // "password"); until then there is none to type it in.
    std::function<std::optional<std::string>(const std::string& prompt, HWND parent)> passwordDialog;
    // Shows the about box when set; a message box with its lines otherwise.
    std::function<void(HWND parent)> aboutBox;

private:
    kit::FileDialogResult fileDialog(const kit::FileDialogRequest& request, bool save);
    void print(const char* kind, const std::string& text, const char* answer = nullptr);
    int box(const std::string& text, const char* caption, UINT style);

    HWND parent_ = nullptr;
    std::ostream* scripted_ = nullptr;
    std::map<std::string, DialogFactory> dialogs_;
};

}  // namespace winview
