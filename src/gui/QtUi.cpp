/*
 * Carries out the kit::Ui calls with Qt message boxes, input and file dialogs, and dialog windows
 * looked up by name. Every call first checks scripted_: when a stream is set it writes one line of
 * the form "[kind] text -> answer" and returns a fixed answer without showing anything.
 * Yes-or-abort gets Yes, yes-or-no gets No, and passwords, files and dialogs get Cancel. Otherwise
 * each box is modal to parent_. runModal chooses the window by the model's dialogName: two names
 * are handled here, and the rest go through the factory map that registerDialog fills, starting
 * with the chip dialogs the constructor registers.
 */
#include "gui/QtUi.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSoundEffect>  // the sounds QtUi owns (QtUiSounds.cpp)

#include "app/AppTitle.h"
#include "app/OffsetAddressForm.h"
#include "gui/AboutBox.h"
#include "gui/BinOffsetDialogView.h"
#include "gui/ChipDialogs.h"
#include "gui/FileFilter.h"
#include "gui/ReadAddressDialogView.h"

namespace gui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Returns what exec returns, the pressed StandardButton as an int, which the ask methods compare
// against Yes.
int messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const std::string& text,
               QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, caption, qs(text), buttons, parent);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

}  // namespace

// Registering here means runModal can find the chip dialogs before any other code calls
// registerDialog.
QtUi::QtUi() { RegisterChipDialogs(*this); }

void QtUi::registerDialog(const std::string& dialogName, DialogFactory factory) {
    // A second registration under the same name replaces the first factory.
    dialogs_[dialogName] = std::move(factory);
}

// Only reached when scripted_ is set; std::endl flushes, so every line is in the log even if the
// run ends right after.
void QtUi::print(const char* kind, const std::string& text, const char* answer) {
    *scripted_ << '[' << kind << "] " << text;
    if (answer) *scripted_ << " -> " << answer;
    *scripted_ << std::endl;
}

void QtUi::showInformation(const std::string& text) {
    if (scripted_) return print("information", text);
    messageBox(parent_, QMessageBox::Information, QApplication::translate("QMessageBox", "Information"), text,
               QMessageBox::Ok, QMessageBox::Ok);
}

void QtUi::showMessage(const std::string& text) {
    if (scripted_) return print("message", text);
    messageBox(parent_, QMessageBox::NoIcon, qs(app::kAppTitle), text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtUi::showError(const std::string& text) {
    // The scripted log and the box both show the text after kit::ErrorBoxText, never the raw text.
    const std::string shown = kit::ErrorBoxText(text);
    if (scripted_) return print("error", shown);
    messageBox(parent_, QMessageBox::Critical, qs(app::kAppTitle), shown, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtUi::askYesAbort(const std::string& text) {
    if (scripted_) {
        // Matches the box's default button, Yes.
        print("yes/abort", text, "Yes");
        return true;
    }
    return messageBox(parent_, QMessageBox::Critical, QApplication::translate("QMessageBox", "Error"), text,
                      QMessageBox::Yes | QMessageBox::Abort, QMessageBox::Yes) == QMessageBox::Yes;
}

bool QtUi::askYesNo(const std::string& text) {
    if (scripted_) {
        // Matches the box's default button, No, so an unattended run never confirms.
        print("yes/no", text, "No");
        return false;
    }
    return messageBox(parent_, QMessageBox::Question, qs(app::kAppTitle), text, QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::string> QtUi::askPassword(const std::string& prompt) {
    if (scripted_) {
        print("password", prompt, "Cancel");
        return std::nullopt;
    }
    bool ok = false;
    const QString typed =
        QInputDialog::getText(parent_, qs(app::kAppTitle), qs(prompt), QLineEdit::Password, QString(), &ok);
    // Cancel gives nullopt, but OK with nothing typed gives an empty string, not nullopt.
    if (!ok) return std::nullopt;
    return typed.toStdString();
}

kit::FileDialogResult QtUi::openFile(const kit::FileDialogRequest& request) { return fileDialog(request, false); }

kit::FileDialogResult QtUi::saveFile(const kit::FileDialogRequest& request) { return fileDialog(request, true); }

kit::FileDialogResult QtUi::fileDialog(const kit::FileDialogRequest& request, bool save) {
    kit::FileDialogResult result;
    // Starting from the request's index means a cancelled or scripted dialog hands the caller's
    // filter index back unchanged.
    result.filterIndex = request.filterIndex;
    if (scripted_) {
        print(save ? "save" : "open", request.title, "Cancel");
        return result;
    }
    QFileDialog dialog(parent_, qs(request.title), qs(request.initialDir));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    std::string suffix = request.defaultExt;
    // "*.bin" and ".bin" both mean the suffix "bin".
    while (!suffix.empty() && (suffix.front() == '*' || suffix.front() == '.')) suffix.erase(0, 1);
    dialog.setDefaultSuffix(qs(suffix));
    const QStringList filters = QtNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The index is 1-based and clamped into range: 0 selects the first filter, and 5 with
        // three filters selects the third.
        const int index = std::clamp(request.filterIndex, 1, static_cast<int>(filters.size()));
        dialog.selectNameFilter(filters[index - 1]);
    }
    if (!request.fileName.empty()) dialog.selectFile(qs(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return result;
    result.accepted = true;
    // QFile::encodeName gives the path in the local file system encoding.
    result.path = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    // The chosen filter is mapped back to a 1-based index; if it is not in the list (indexOf gives
    // -1), the request's index stays.
    if (const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter()); chosen >= 0)
        result.filterIndex = static_cast<int>(chosen) + 1;
    return result;
}

kit::ModalResult QtUi::runModal(kit::DialogModel& dialog) {
    const std::string name = dialog.dialogName();
    if (scripted_) {
        print("dialog", name, "Cancel");
        return kit::ModalResult::Cancel;
    }
    // These two are handled before the map; the read-address window also needs this Ui for its
    // guard, which the factory signature (dialog and parent only) cannot pass.
    if (name == app::TFormOfsAddr::kDialogName) return RunBinOffsetDialog(dialog, parent_);
    if (name == app::TSetAddressForm::kDialogName)
        return ShowReadAddressDialog(static_cast<app::TSetAddressForm&>(dialog), *this, parent_);
    const auto factory = dialogs_.find(name);
    // An unregistered name shows nothing and counts as Cancel.
    if (factory == dialogs_.end()) return kit::ModalResult::Cancel;
    return factory->second(dialog, parent_);
}

void QtUi::showAbout() {
    // The scripted line carries the product and version lines, answered OK.
    if (scripted_) return print("about", std::string(kProductLine) + " " + kVersionLine, "OK");
    AboutBox box(parent_);
    box.exec();
}

void QtUi::setClipboardText(const std::string& text) { QGuiApplication::clipboard()->setText(qs(text)); }

void QtUi::beep() { QApplication::beep(); }

}  // namespace gui
