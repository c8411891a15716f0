// Locked production mode in the window's model: what the lock refuses and
// disables, unlocking with the engineer password, and setting the password
// (only its hash reaches the station file).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/MainForm.h"
#include "crypto/PasswordHash.h"
#include "ProjectFixture.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

using testing_support::ScriptedUi;

// Used both to build the locked station file's hash and to unlock it. A test passes a near miss to
// check refusal.
constexpr const char* kPassword = "Line4-engineer";

// Reads a whole file as raw bytes, so comparisons see every character. A missing file reads as
// empty.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A shown form whose settings come from a station file (and a user file),
// four units online and a chip chosen.
struct LockedStation {
    testing_support::TempDir dir;
    ScriptedUi ui;
    kit::EventQueue events;
    testing_support::FixedClock clock;
    // Starts as four null pointers. The constructor dereferences each one after building the
    // environment with MemoryPorts(ports), which must fill them.
    std::array<testing_support::MemoryPort*, 4> ports{};
    // Declared after dir, so dir's path is set when these paths are formed.
    std::string station = (dir.path() / "station.ini").string();
    std::string user = (dir.path() / "settings.ini").string();
    std::unique_ptr<app::MainForm> form;

    // Always writes the station file, but writes the user file only for non-empty text. With empty
    // text an empty user path is passed and no user file is read. The constructor then shows the
    // form, opens any closed port, brings channels 1 to 4 online on ttyUSB0 to ttyUSB3, and
    // chooses a chip with 16 KB flash ending at 16383.
    explicit LockedStation(const std::string& stationText, const std::string& userText = {}) {
        std::ofstream(station, std::ios::binary) << stationText;
        if (!userText.empty()) std::ofstream(user, std::ios::binary) << userText;
        app::MainFormEnv env{ui, events, clock, dir.folder(), testing_support::MemoryPorts(ports)};
        env.settings = app::LoadSettings(app::SettingsFiles{userText.empty() ? "" : user, station, ""});
        form = std::make_unique<app::MainForm>(std::move(env));
        form->FormShow();
        for (auto* port : ports)
            if (!port->IsOpen()) port->OpenPort();
        for (int n = 1; n <= 4; ++n) {
            protocol::Channel& ch = form->Channel(protocol::ChannelNumber(n));
            ch.ChannelOnline = true;
            ch.PortName = "/dev/ttyUSB" + std::to_string(n - 1);
        }
        form->State.ChipName = "HC32F460";
        form->State.Image.ChipSelected = true;
        form->State.Image.FlashSizeKB = 16;
        form->State.Image.FlashEnd = 16 * 1024 - 1;
        form->State.Config.ChipCode = protocol::kChipCodeHC32F46x;
        // Clearing here lets each test count only the boxes its own action shows.
        ui.shown.clear();  // the start-up's boxes (no firmware file, no unit found)
    }
    // A station file that locks the station and holds only the password's hash, computed at the
    // test cost.
    static std::string Locked(const std::string& password = kPassword) {
        return "[station]\nlocked = yes\nengineerPassword = " + crypto::HashPassword(password, crypto::kTestCost) +
               "\n";
    }
    // True when any memo line contains part as a substring, so stamped lines match without their
    // time.
    bool LogHas(const std::string& part) const {
        const auto& lines = form->Controls.Log.InfoMemo.lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&part](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    bool AnyBusy() { return form->AnyChannelBusy(); }
    // Queues the answer before clicking, because the unlock prompt takes the next queued answer.
    void Unlock(const std::string& password) {
        ui.passwordAnswers.push_back(password);
        form->Controls.Menus.UnlockStation1.click();
    }
};

// One locked handler: a label for failure messages, the action whose refusal text it must show,
// and how to call it on a form.
struct Guarded {
    const char* name;
    app::LockedAction action;
    std::function<void(app::MainForm&)> run;
};

// Built once and kept. Several handlers share an action; for example both object-file loads map to
// ObjectFile, and four reads map to ReadBack.
const std::vector<Guarded>& GuardedHandlers() {
    using A = app::LockedAction;
    static const std::vector<Guarded> table = {
        {"chip choice", A::ChipChoice, [](app::MainForm& f) { f.DevButtonClick(); }},
        {"protection dialog", A::Protection, [](app::MainForm& f) { f.ButtonOptClick(); }},
        {"load object file", A::ObjectFile, [](app::MainForm& f) { f.FileOpenBtnClick(); }},
        {"load more", A::ObjectFile, [](app::MainForm& f) { f.SpdBtnLoadMoreClick(); }},
        {"load option bytes", A::OptionBytes, [](app::MainForm& f) { f.LoadOptionByteFile1Click(); }},
        {"load OTP data", A::OtpData, [](app::MainForm& f) { f.LoadOTPDataFile1Click(); }},
        {"load project", A::ProjectFile, [](app::MainForm& f) { f.SpdBtnLdPrjClick(); }},
        {"erase", A::Erase, [](app::MainForm& f) { f.SpdBtnEraseClick(); }},
        {"read option bytes", A::OptionBytes, [](app::MainForm& f) { f.ReadOptionByte1Click(); }},
        {"write protection", A::Protection, [](app::MainForm& f) { f.SpdBtnWrtOPBClick(); }},
        {"write OTP", A::OtpData, [](app::MainForm& f) { f.WriteOTPDataMemory1Click(); }},
        {"read chip memory", A::ReadBack, [](app::MainForm& f) { f.ReadChipMemory1Click(); }},
        {"read chip ID", A::ReadBack, [](app::MainForm& f) { f.ReadVA32xxChipID1Click(); }},
        {"read address", A::ReadBack, [](app::MainForm& f) { f.ReadAddress1Click(); }},
        {"read OTP", A::ReadBack, [](app::MainForm& f) { f.ReadOTPMemory1Click(); }},
        {"firmware upgrade", A::FirmwareUpgrade, [](app::MainForm& f) { f.DoFirmwareUpgrade1Click(); }},
    };
    return table;
}

// Each handler gets a fresh locked station. While locked it must show exactly one error box with
// its action's refusal text, start no channel and log that text. After unlocking, the same call
// must show no refusal.
TEST(StationLock, EachGuardedHandlerIsRefusedWhileLockedAndRunsOnceUnlocked) {
    for (const Guarded& g : GuardedHandlers()) {
        LockedStation s(LockedStation::Locked());
        ASSERT_TRUE(s.form->Lock.Locked());
        g.run(*s.form);
        const std::string refusal = kit::ErrorBoxText(app::LockedRefusalText(g.action));
        ASSERT_EQ(s.ui.shown.size(), 1u) << g.name;
        EXPECT_EQ(s.ui.shown[0].kind, "error") << g.name;
        EXPECT_EQ(s.ui.shown[0].text, refusal) << g.name;
        EXPECT_FALSE(s.AnyBusy()) << g.name;
        EXPECT_TRUE(s.LogHas(app::LockedRefusalText(g.action))) << g.name;

        s.Unlock(kPassword);
        ASSERT_FALSE(s.form->Lock.Locked()) << g.name;
        s.ui.shown.clear();
        g.run(*s.form);
        // Only the absence of the refusal is checked, because once unlocked a handler may show
        // boxes of its own.
        for (const auto& shown : s.ui.shown) EXPECT_NE(shown.text, refusal) << g.name;
    }
}

// Blank check starts on all four online channels. Ending each channel with status 0 frees them, so
// the reset can start too. No box may mention the lock.
TEST(StationLock, ProductionCommandsRunWhileLocked) {
    LockedStation s(LockedStation::Locked());
    EXPECT_EQ(s.form->SpdBtnBlankChkClick().Started.size(), 4u);
    for (protocol::Channel& ch : s.form->AllChannels()) protocol::EndOperation(ch, *s.form, uint8_t{0});
    EXPECT_TRUE(s.form->RestProgrammer1Click().AnyStarted());
    for (const auto& shown : s.ui.shown) EXPECT_EQ(shown.text.find("locked"), std::string::npos) << shown.text;
}

TEST(StationLock, ControlsFollowTheLock) {
    LockedStation s(LockedStation::Locked());
    auto& c = s.form->Controls;
    // The ten guarded controls in a fixed order, so one vector comparison checks all of them in
    // each lock state.
    const auto guardedEnabled = [&c] {
        return std::vector<bool>{c.Chip.GroupBoxChip.enabled(),         c.SettingsGroup.GroupBoxCfg.enabled(),
                                 c.Buttons.SpdBtnOpen.enabled(),        c.Buttons.SpdBtnErase.enabled(),
                                 c.Buttons.SpdBtnWrtOPB.enabled(),      c.Menus.LoadFromProjectFile1.enabled(),
                                 c.Menus.ReadChipMemory1.enabled(),     c.Menus.DoFirmwareUpgrade1.enabled(),
                                 c.Menus.LoadOptionByteFile1.enabled(), c.Menus.ReadAddress1.enabled()};
    };
    EXPECT_EQ(guardedEnabled(), std::vector<bool>(10, false));
    // Production buttons stay enabled while locked.
    for (kit::Button* b : {&c.Buttons.SpdBtnDownLoad, &c.Buttons.AutoSpdBtn, &c.Buttons.SpdBtnBlankChk,
                           &c.Buttons.SpdBtnProg, &c.Buttons.SpdBtnVerify})
        EXPECT_TRUE(b->enabled()) << b->name();
    EXPECT_TRUE(c.Menus.UnlockStation1.visible());
    EXPECT_EQ(c.Menus.UnlockStation1.caption(), "Unlock…");
    EXPECT_FALSE(c.Menus.SetEngineerPassword1.visible());
    // A control the settings disable by themselves keeps its own state.
    EXPECT_FALSE(c.Limits.SpinEditNum.enabled());

    s.Unlock(kPassword);
    // Unlocking enables all ten, renames the menu item to Lock, shows the password item and logs
    // the session unlock. SpinEditNum stays disabled because the settings disable it.
    EXPECT_EQ(guardedEnabled(), std::vector<bool>(10, true));
    EXPECT_EQ(c.Menus.UnlockStation1.caption(), "Lock");
    EXPECT_TRUE(c.Menus.SetEngineerPassword1.visible());
    EXPECT_FALSE(c.Limits.SpinEditNum.enabled());
    EXPECT_TRUE(s.LogHas("unlocked for this session"));

    // While unlocked, the same menu item locks the station again and disables all ten guarded
    // controls.
    c.Menus.UnlockStation1.click();  // "Lock"
    EXPECT_TRUE(s.form->Lock.Locked());
    EXPECT_EQ(guardedEnabled(), std::vector<bool>(10, false));
}

TEST(StationLock, AWrongPasswordIsRefusedAndLoggedWithoutIt) {
    LockedStation s(LockedStation::Locked());
    // Differs from kPassword in one letter's case. The log records the refusal but never the
    // attempted text.
    s.Unlock("Line4-engineeR");
    EXPECT_TRUE(s.form->Lock.Locked());
    EXPECT_TRUE(s.LogHas("Unlock refused: wrong engineer password"));
    EXPECT_FALSE(s.LogHas("Line4-engineeR"));
    EXPECT_EQ(s.ui.texts("error").back(), kit::ErrorBoxText("Wrong engineer password: the station stays locked"));
    // Cancelling the prompt changes nothing either.
    s.form->Controls.Menus.UnlockStation1.click();
    EXPECT_TRUE(s.form->Lock.Locked());
}

TEST(StationLock, OnlyTheStationFileLocksAndHoldsThePassword) {
    // The user's file neither locks nor sets the password.
    LockedStation byUser("", LockedStation::Locked());
    EXPECT_FALSE(byUser.form->Lock.LockedByStation());
    EXPECT_FALSE(byUser.form->Lock.HasPassword());
    EXPECT_TRUE(byUser.LogHas("station/locked is taken from the station file only (ignored)"));
    EXPECT_FALSE(byUser.form->Controls.Menus.UnlockStation1.visible());
    EXPECT_TRUE(byUser.form->Controls.Buttons.SpdBtnErase.enabled());

    // Without a usable password the station cannot be locked: it runs
    // unlocked and says why.
    for (const std::string& text : {std::string("[station]\nlocked = yes\n"),
                                    std::string("[station]\nlocked = yes\nengineerPassword = secret\n")}) {
        // Neither a missing password nor a plain value that is not a hash lets the station lock.
        // The plain value never reaches the log.
        LockedStation s(text);
        EXPECT_FALSE(s.form->Lock.Locked());
        EXPECT_FALSE(s.form->Lock.LockedByStation());
        EXPECT_TRUE(s.LogHas("cannot be locked")) << text;
        EXPECT_FALSE(s.LogHas("secret"));
        EXPECT_TRUE(s.form->Controls.Buttons.SpdBtnErase.enabled());
        EXPECT_FALSE(s.form->Controls.Menus.UnlockStation1.visible());
    }
}

TEST(StationLock, SettingThePasswordStoresOnlyItsHashInTheStationFile) {
    // A station file with a comment and a ports section but no station section.
    LockedStation s("; set by the administrator\n[ports]\npattern = /dev/ttyUSB*\n");
    s.form->Lock.HashCost = crypto::kTestCost;
    // Two answers: the new password and its repetition.
    s.ui.passwordAnswers = {std::string("new-pass"), std::string("new-pass")};
    s.form->Controls.Menus.SetEngineerPassword1.click();
    const std::string text = ReadFile(s.station);
    EXPECT_EQ(text.find("new-pass"), std::string::npos);
    // The old text is kept byte for byte at the start, followed by a blank line and a new
    // [station] section.
    EXPECT_EQ(text.rfind("; set by the administrator\n[ports]\npattern = /dev/ttyUSB*\n\n[station]\n", 0), 0u) << text;
    const kit::IniDocument read = kit::ParseIni(text, "station.ini");
    ASSERT_NE(read.Find("station/engineerPassword"), nullptr);
    // The stored value verifies against the password and the form holds it at once, while neither
    // the file nor the log contains the plain text.
    EXPECT_TRUE(crypto::VerifyPassword("new-pass", read.Find("station/engineerPassword")->value));
    EXPECT_TRUE(s.form->Lock.HasPassword());
    EXPECT_FALSE(s.LogHas("new-pass"));

    // Two different answers, or an empty one: nothing changes.
    for (const auto& answers :
         {std::deque<std::optional<std::string>>{"one", "two"}, std::deque<std::optional<std::string>>{"", ""}}) {
        // Mismatched or empty answers leave the file exactly as it was after the first change.
        s.ui.passwordAnswers = answers;
        s.form->Controls.Menus.SetEngineerPassword1.click();
        EXPECT_EQ(ReadFile(s.station), text);
    }
}

TEST(StationLock, AStationFileThatCannotBeWrittenGetsTheLineFromAnAdministrator) {
    LockedStation s("");
    // A station file whose folder is a file: it cannot be written, even by root.
    std::ofstream(s.dir.path() / "not-a-folder") << "x";
    // A second form whose station path lies under a plain file, so the file can neither be created
    // nor written. This form is never shown.
    app::MainFormEnv env{s.ui, s.events, s.clock, s.dir.folder(), testing_support::MemoryPorts(s.ports)};
    env.settings =
        app::LoadSettings(app::SettingsFiles{"", (s.dir.path() / "not-a-folder" / "station.ini").string(), ""});
    app::MainForm form(std::move(env));
    // Clears the first form's start-up boxes, so the count below covers only this attempt.
    s.ui.shown.clear();
    form.Lock.HashCost = crypto::kTestCost;
    s.ui.passwordAnswers = {std::string("pw"), std::string("pw")};
    form.SetEngineerPassword1Click();
    ASSERT_EQ(s.ui.texts("message").size(), 1u);
    EXPECT_NE(s.ui.texts("message")[0].find("cannot be written"), std::string::npos);
    // The box says the file cannot be written. The clipboard gets a ready line, the key followed
    // by the hash, which verifies against the password.
    EXPECT_EQ(s.ui.clipboard.rfind("engineerPassword = $argon2id$", 0), 0u);
    EXPECT_TRUE(crypto::VerifyPassword("pw", s.ui.clipboard.substr(std::string("engineerPassword = ").size())));
    // The password is not taken for this session, because it was never stored.
    EXPECT_FALSE(form.Lock.HasPassword());
}

// A scanned job brings its serial scheme to a locked station: the job's
// numbers apply without an engineer unlocking it.
TEST(StationLock, AScannedJobBringsItsSerialSchemeWhileLocked) {
    // An unlocked engineer's form saves a job with serial numbering on: start 0x5000, address
    // 0x0000FF00, series LINE-L.
    testing_support::FormWithPorts engineer;
    std::filesystem::create_directory(engineer.dir.path() / "Jobs");
    testing_support::ChooseChipWithImage(engineer, "HC32L136K8TA", 7);
    auto& n = engineer.form->Controls.SerialNumbers;
    n.CheckBoxSN.setChecked(true);
    n.ChkBoxPCSN.setChecked(true);
    n.AddrEdit.setText("0x0000FF00");
    n.SNEdit1.setText("0x5000");
    // Emptied so the scheme ends up with exactly one start.
    for (kit::Edit* e : {&n.SNEdit2, &n.SNEdit3, &n.SNEdit4}) e->setText("");
    engineer.form->SerialExtras.Series = "LINE-L";
    testing_support::SaveAnswered(engineer, "Jobs/LOCKED.PBK");

    LockedStation s(LockedStation::Locked());
    std::filesystem::create_directory(s.dir.path() / "Jobs");
    // Copies both files the engineer's save produced into the locked station's Jobs folder.
    for (const char* file : {"LOCKED.PBK", "LOCKED.PBS"})
        std::filesystem::copy_file(engineer.dir.path() / "Jobs" / file, s.dir.path() / "Jobs" / file);
    // The locked station's own serial option is off, so the scheme checked below can only come
    // from the job.
    ASSERT_FALSE(s.form->Controls.SerialNumbers.ChkBoxPCSN.checked());
    // The code is given in lower case, yet the LOCKED files are loaded.
    const app::JobCodeResult result = s.form->ScanJobCode("locked");
    ASSERT_EQ(result.Outcome, app::JobCodeOutcome::ProjectLoaded) << result.Message;
    EXPECT_TRUE(s.form->Lock.Locked());
    // The station stays locked, yet the scheme is on, with the job's series, one start of 0x5000
    // and address 0xFF00.
    const ledger::Scheme scheme = s.form->CurrentScheme();
    EXPECT_TRUE(scheme.On);
    EXPECT_EQ(scheme.Series, "LINE-L");
    EXPECT_EQ(scheme.Starts, std::vector<uint32_t>{0x5000});
    EXPECT_EQ(scheme.Address, 0xFF00u);
}

}  // namespace
