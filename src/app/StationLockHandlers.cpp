// Locked production mode in the window: the refusal the guarded handlers
// share, the controls the lock disables, unlocking with the engineer
// password and setting it.
#include "app/MainForm.h"

namespace app {

// Returns true and reports the refusal in both the log and a dialog only while Locked(); callers
// return at once. When the station is not locked, or is unlocked for this session, it returns
// false and shows nothing.
bool MainForm::RefusedWhileLocked(LockedAction action) {
    if (!Lock.Locked()) return false;
    const std::string text = LockedRefusalText(action);
    AppendInfo(text);
    Ui().showError(text);
    return true;
}

namespace {

// Maps a unit command to the action the lock refuses. Note that WriteOptionBytes counts as
// Protection and every kind of read-back as ReadBack.
std::optional<LockedAction> LockedActionOf(CommandId id) {
    switch (id) {
        case CommandId::Erase: return LockedAction::Erase;
        case CommandId::ReadOptionBytes: return LockedAction::OptionBytes;
        case CommandId::WriteOptionBytes: return LockedAction::Protection;
        case CommandId::WriteOtp: return LockedAction::OtpData;
        case CommandId::ReadChipMemory:
        case CommandId::ReadChipId:
        case CommandId::ReadAddress:
        case CommandId::ReadOtp: return LockedAction::ReadBack;
        case CommandId::FirmwareUpgrade: return LockedAction::FirmwareUpgrade;
        // Download, programming, verifying, the blank check and restarts stay allowed on a locked
        // station, since production runs them.
        case CommandId::Download:
        case CommandId::AutoProgram:
        case CommandId::BlankCheck:
        case CommandId::Program:
        case CommandId::Verify:
        case CommandId::RestartUnits: return std::nullopt;
    }
    // Reached only for a value outside the enum, which is then never refused.
    return std::nullopt;
}

}  // namespace

// A refused command gives NotStarted::Locked; a command with no LockedAction is never refused.
std::optional<NotStarted> MainForm::LockRefusal(CommandId id) {
    const std::optional<LockedAction> action = LockedActionOf(id);
    if (action && RefusedWhileLocked(*action)) return NotStarted::Locked;
    return std::nullopt;
}

void MainForm::ApplyLock() {
    // open is true both on an unlocked station and on a locked one that an engineer has unlocked
    // for this session.
    const bool open = !Lock.Locked();
    MainWindowControls& c = Controls;
    // The groups hold the chip choice, the protection and every setting:
    // disabled as a whole, their own controls keep their states.
    c.Chip.GroupBoxChip.setEnabled(open);
    c.SettingsGroup.GroupBoxCfg.setEnabled(open);
    for (kit::Button* b : {&c.Buttons.SpdBtnOpen, &c.Buttons.SpdBtnLoadMore, &c.Buttons.SpdBtnLdPrj,
                           &c.Buttons.SpdBtnErase, &c.Buttons.SpdBtnWrtOPB})
        b->setEnabled(open);
    // ResetLimitCount1 has no LockedAction, so the lock blocks it only through this disabled menu
    // item.
    for (kit::MenuItem* m :
         {&c.Menus.LoadObjectFile1, &c.Menus.LoadOptionByteFile1, &c.Menus.LoadOTPDataFile1, &c.Menus.LoadOTPData1,
          &c.Menus.LoadFromProjectFile1, &c.Menus.EraseChip1, &c.Menus.ReadOptionByte1, &c.Menus.WriteOptionByte1,
          &c.Menus.WriteOTPMemory1, &c.Menus.ReadChipID1, &c.Menus.ReadChipMemory1, &c.Menus.ReadOTPMemory1,
          &c.Menus.ReadAddress1, &c.Menus.DoFirmwareUpgrade1, &c.Menus.ResetLimitCount1})
        m->setEnabled(open);
    // The item appears only when the station file locks the station. Its caption switches to
    // "Lock" after an unlock, so the same item relocks the session.
    c.Menus.UnlockStation1.setVisible(Lock.LockedByStation());
    c.Menus.UnlockStation1.setCaption(Lock.Locked() ? "Unlock…" : "Lock");
    // The set-password item is hidden while locked and shown once an engineer has unlocked the
    // session.
    c.Menus.SetEngineerPassword1.setVisible(open);
}

void MainForm::UnlockStation1Click() {
    if (!Lock.LockedByStation()) return;
    // An unlocked session makes this item relock it; no password is asked.
    if (!Lock.Locked()) {
        Lock.Relock();
        ApplyLock();
        AppendInfo("The station is locked again");
        return;
    }
    std::optional<std::string> password = Ui().askPassword("Engineer password:");
    // A cancelled dialog changes nothing.
    if (!password) return;
    const StationLock::UnlockResult result = Lock.Unlock(*password);
    // The typed password is overwritten with zeros right after the check, so its text does not
    // stay in this string's buffer.
    password->assign(password->size(), '\0');
    // Both WrongPassword and NoPassword end here with the same message, and the station stays
    // locked.
    if (result != StationLock::UnlockResult::Unlocked) {
        AppendInfo("Unlock refused: wrong engineer password");
        Ui().showError("Wrong engineer password: the station stays locked");
        return;
    }
    ApplyLock();
    AppendInfo("The station is unlocked for this session");
}

void MainForm::SetEngineerPassword1Click() {
    // A guard in case the handler is reached while locked, even though the menu item is then
    // hidden.
    if (RefusedWhileLocked(LockedAction::SettingsEdit)) return;
    std::optional<std::string> first = Ui().askPassword("New engineer password:");
    if (!first) return;
    // An empty password is refused before the second prompt, so nothing is hashed or written.
    if (first->empty()) {
        Ui().showError("The engineer password cannot be empty: nothing was changed");
        return;
    }
    std::optional<std::string> second = Ui().askPassword("The new engineer password again:");
    if (!second) return;
    // The comparison is made before the second copy is wiped; on a mismatch both copies are wiped.
    const bool same = *first == *second;
    second->assign(second->size(), '\0');
    if (!same) {
        first->assign(first->size(), '\0');
        Ui().showError("The two passwords differ: nothing was changed");
        return;
    }
    const std::string hash = crypto::HashPassword(*first, Lock.HashCost);
    first->assign(first->size(), '\0');
    const std::string& file = ProgramSettings().Station.path;
    // If the write fails, the lock keeps its old hash and the ready-made line goes on the
    // clipboard for an administrator to add to the station file.
    if (const auto error = StorePasswordHash(file, hash)) {
        const std::string line = "engineerPassword = " + hash;
        AppendInfo("The engineer password was not stored: the station file " + file + " cannot be written (" + *error +
                   ")");
        Ui().setClipboardText(line);
        Ui().showMessage("The station file " + file + " cannot be written (" + *error +
                         "). An administrator adds this line to its [station] section (it is on the clipboard):\n\n" +
                         line);
        return;
    }
    // The new hash takes effect only after the file holds it, so the session and the station file
    // agree.
    Lock.SetPasswordHash(hash);
    AppendInfo("The engineer password is set: its salted hash is in " + file);
    Ui().showInformation("The engineer password is set.");
}

}  // namespace app
