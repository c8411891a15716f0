/*
 * Implements kit::Ui with Win32 boxes and dialogs. In scripted mode each method prints "[kind]
 * text -> answer" to the stream and returns that answer at once. Otherwise it shows a box modal to
 * parent_. Dialog models are shown by name, through the factories registered in the constructor.
 */
#include "winview/WinUi.h"

#include <commdlg.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/AppTitle.h"
#include "winview/Dialogs.h"
#include "winview/Text.h"

namespace winview {

std::wstring DialogFilter(const std::string& filter) {
    std::wstring out;
    size_t parts = 0;
    size_t start = 0;
    for (;;) {
        const size_t bar = filter.find('|', start);
        // Each piece between '|' marks is converted and ended by a NUL. For example, "Hex
        // (*.hex)|*.hex" becomes "Hex (*.hex)", NUL, "*.hex", NUL, then the final NUL.
        out += Wide(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        out += L'\0';
        ++parts;
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    // A name without its patterns is left out.
    if (parts % 2 != 0) {
        out.pop_back();
        const size_t previous = out.rfind(L'\0');
        out.erase(previous == std::wstring::npos ? 0 : previous + 1);
    }
    // An empty filter ends up here, after its lone empty piece is removed, and gets one "*" pair.
    if (out.empty()) out = std::wstring(L"*\0*\0", 4);
    out += L'\0';
    return out;
}

// Runs in the body, after dialogs_ is constructed.
WinUi::WinUi() { RegisterDialogs(*this); }

void WinUi::registerDialog(const std::string& dialogName, DialogFactory factory) {
    // Registering a name again replaces its factory.
    dialogs_[dialogName] = std::move(factory);
}

void WinUi::print(const char* kind, const std::string& text, const char* answer) {
    *scripted_ << '[' << kind << "] " << text;
    if (answer) *scripted_ << " -> " << answer;
    *scripted_ << std::endl;
}

int WinUi::box(const std::string& text, const char* caption, UINT style) {
    return MessageBoxW(parent_, Wide(text).c_str(), Wide(caption).c_str(), style | MB_APPLMODAL);
}

void WinUi::showInformation(const std::string& text) {
    if (scripted_) return print("information", text);
    box(text, "Information", MB_OK | MB_ICONINFORMATION);
}

void WinUi::showMessage(const std::string& text) {
    if (scripted_) return print("message", text);
    box(text, app::kAppTitle, MB_OK);
}

void WinUi::showError(const std::string& text) {
    // Both the printed and the shown text go through ErrorBoxText.
    const std::string shown = kit::ErrorBoxText(text);
    if (scripted_) return print("error", shown);
    box(shown, app::kAppTitle, MB_OK | MB_ICONERROR);
}

bool WinUi::askYesAbort(const std::string& text) {
    if (scripted_) {
        print("yes/abort", text, "Yes");
        return true;
    }
    // A message box has no Yes/Abort pair; a task dialog names its buttons.
    const std::wstring content = Wide(text);
    const TASKDIALOG_BUTTON buttons[] = {{IDYES, L"Yes"}, {IDABORT, L"Abort"}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = parent_;
    config.pszWindowTitle = L"Error";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = content.c_str();
    config.pButtons = buttons;
    config.cButtons = 2;
    config.nDefaultButton = IDYES;
    int pressed = 0;
    // Looked up: only the common controls of the manifest (version 6) have it.
    using TaskDialogFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    // GetModuleHandleW finds comctl32 only if it is already loaded. If the lookup or the call
    // fails, the OK/Cancel box below stands in, with OK meaning Yes.
    if (HMODULE controls = GetModuleHandleW(L"comctl32.dll"))
        if (auto taskDialog =
                reinterpret_cast<TaskDialogFn>(reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect"))))
            if (SUCCEEDED(taskDialog(&config, &pressed, nullptr, nullptr))) return pressed == IDYES;
    return box(text, "Error", MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON1) == IDOK;
}

bool WinUi::askYesNo(const std::string& text) {
    if (scripted_) {
        // Answers No, the same as the box's default second button.
        print("yes/no", text, "No");
        return false;
    }
    return box(text, app::kAppTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

std::optional<std::string> WinUi::askPassword(const std::string& prompt) {
    if (scripted_) {
        print("password", prompt, "Cancel");
        return std::nullopt;
    }
    // With no password dialog set, this answers like a cancel.
    if (!passwordDialog) return std::nullopt;
    return passwordDialog(prompt, parent_);
}

kit::FileDialogResult WinUi::openFile(const kit::FileDialogRequest& request) { return fileDialog(request, false); }

kit::FileDialogResult WinUi::saveFile(const kit::FileDialogRequest& request) { return fileDialog(request, true); }

kit::FileDialogResult WinUi::fileDialog(const kit::FileDialogRequest& request, bool save) {
    kit::FileDialogResult result;
    // The request's filter index is returned even when the dialog is cancelled.
    result.filterIndex = request.filterIndex;
    if (scripted_) {
        print(save ? "save" : "open", request.title, "Cancel");
        return result;
    }
    const std::wstring filter = DialogFilter(request.filter);
    const std::wstring title = Wide(request.title);
    const std::wstring initialDir = Wide(request.initialDir);
    std::string suffix = request.defaultExt;
    // "*.bin" and ".bin" both mean the suffix "bin".
    while (!suffix.empty() && (suffix.front() == '*' || suffix.front() == '.')) suffix.erase(0, 1);
    const std::wstring defaultExt = Wide(suffix);
    // The buffer has 32768 characters. The initial name is cut so that at least one NUL remains.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring initial = Wide(request.fileName);
    std::copy_n(initial.begin(), std::min(initial.size(), file.size() - 1), file.begin());

    size_t filters = 0;
    // Counts the NUL-ended texts up to the empty one at the end. Halving the count gives the
    // pairs: four texts make 2.
    for (size_t at = 0; at < filter.size() && filter[at] != L'\0'; at = filter.find(L'\0', at) + 1) ++filters;
    filters /= 2;

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = parent_;
    dialog.lpstrFilter = filter.c_str();
    // The index is clamped to 1 through the number of pairs; with 2 pairs, 0 becomes 1 and 5
    // becomes 2.
    dialog.nFilterIndex = static_cast<DWORD>(std::clamp(request.filterIndex, 1, std::max<int>(1, filters)));
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    dialog.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
                   (save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    // A cancel or an error both leave accepted false.
    if (!chosen) return result;
    result.accepted = true;
    // Without multiple selection, the buffer holds one path ended by a NUL.
    result.path = Narrow(file.data());
    result.filterIndex = static_cast<int>(dialog.nFilterIndex);
    return result;
}

kit::ModalResult WinUi::runModal(kit::DialogModel& dialog) {
    const std::string name = dialog.dialogName();
    if (scripted_) {
        print("dialog", name, "Cancel");
        return kit::ModalResult::Cancel;
    }
    const auto factory = dialogs_.find(name);
    // An unknown dialog name shows nothing and counts as Cancel.
    if (factory == dialogs_.end()) return kit::ModalResult::Cancel;
    return factory->second(dialog, parent_);
}

void WinUi::showAbout() {
    const std::string text = std::string(kProductLine) + "\n" + kVersionLine;
    if (scripted_) return print("about", std::string(kProductLine) + " " + kVersionLine, "OK");
    // A registered aboutBox is used before the plain message box.
    if (aboutBox) return aboutBox(parent_);
    box(text, "About", MB_OK | MB_ICONINFORMATION);
}

void WinUi::setClipboardText(const std::string& text) {
    // If the clipboard cannot be opened, nothing is copied.
    if (!OpenClipboard(parent_)) return;
    EmptyClipboard();
    std::wstring wide = Wide(text);
    // CF_UNICODETEXT wants CR LF line ends.
    std::wstring lines;
    for (wchar_t c : wide) {
        // A lone LF becomes CR LF. "a\r\nb" stays as it is, while "a\nb" becomes "a\r\nb".
        if (c == L'\n' && (lines.empty() || lines.back() != L'\r')) lines += L'\r';
        lines += c;
    }
    // One more character for the NUL that c_str supplies.
    const size_t bytes = (lines.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* at = GlobalLock(memory)) {
            std::memcpy(at, lines.c_str(), bytes);
            GlobalUnlock(memory);
            // Once SetClipboardData succeeds, the clipboard owns the memory; otherwise it is freed
            // here.
            if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

void WinUi::beep() { MessageBeep(MB_OK); }

void WinUi::playSound(kit::Sound sound) {
    if (scripted_) return print("sound", sound == kit::Sound::Pass ? "pass" : "fail");
    // The system's sounds: asynchronous, the default beep when the scheme
    // has none.
    const wchar_t* alias = sound == kit::Sound::Pass ? L"SystemAsterisk" : L"SystemHand";
    // SND_NODEFAULT stops PlaySoundW from playing its own fallback sound, so a missing alias
    // returns false and MessageBeep plays instead.
    if (!PlaySoundW(alias, nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT))
        MessageBeep(sound == kit::Sound::Pass ? MB_ICONASTERISK : MB_ICONHAND);
}

}  // namespace winview
