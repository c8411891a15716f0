// A job carries its serial scheme: the window's project save writes it
// beside the .PBK, a load applies it, and a damaged scheme or one of
// another file refuses the job.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProjectFixture.h"
#include "app/JobCodes.h"
#include "image/ProjectFile.h"
#include "ledger/SchemeFile.h"

namespace {

using testing_support::FormWithPorts;

// Returns true at the first log line that contains text anywhere in it.
bool Logged(const FormWithPorts& f, const std::string& text) {
    for (const std::string& line : f.Log())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// A chip, an image and online serial numbers: four streams, or one start.
void SetScheme(app::MainForm& m, bool fourStarts) {
    auto& n = m.Controls.SerialNumbers;
    n.CheckBoxSN.setChecked(true);
    n.ChkBoxPCSN.setChecked(true);
    n.AddrEdit.setText("0x0000FF00");
    n.SNOrderChk.setChecked(false);
    n.GainEdit.setText("2");
    n.SNEdit1.setText("0x1000");
    n.SNEdit2.setText(fourStarts ? "0x2000" : "");
    n.SNEdit3.setText(fourStarts ? "0x3000" : "");
    n.SNEdit4.setText(fourStarts ? "0x4000" : "");
    // Set positionally; the test checks only Series ("LINE-A") after the load.
    m.SerialExtras = {"LINE-A", 0x4FFF, "", false, true};
}

// Compares field by field, so a failure names the field that differs.
void ExpectSame(const ledger::Scheme& a, const ledger::Scheme& b) {
    EXPECT_EQ(a.On, b.On);
    EXPECT_EQ(a.Series, b.Series);
    EXPECT_EQ(a.Address, b.Address);
    EXPECT_EQ(a.BigEndian, b.BigEndian);
    EXPECT_EQ(a.Step, b.Step);
    EXPECT_EQ(a.Starts, b.Starts);
    EXPECT_EQ(a.Last, b.Last);
    EXPECT_EQ(a.ListFile, b.ListFile);
    EXPECT_EQ(a.Secret, b.Secret);
    EXPECT_EQ(a.Plant, b.Plant);
}

TEST(ProjectScheme, SavedBesideTheProjectAndAppliedByALoad) {
    for (const bool four : {true, false}) {
        // SCOPED_TRACE labels any failure with the case being run.
        SCOPED_TRACE(four ? "four starts" : "one start");
        FormWithPorts saved;
        testing_support::ChooseChipWithImage(saved, "HC32L136K8TA", 7);
        SetScheme(*saved.form, four);
        const ledger::Scheme scheme = saved.form->CurrentScheme();
        EXPECT_EQ(scheme.Starts.size(), four ? 4u : 1u);
        const std::string path = testing_support::SaveAnswered(saved, "line.PBK");
        // The scheme is written beside the project, with the same name and a .PBS extension.
        ASSERT_TRUE(std::filesystem::exists(saved.dir.folder() + "line.PBS"));

        FormWithPorts loaded;
        testing_support::LoadAnswered(loaded, path);
        ASSERT_TRUE(loaded.form->State.Image.ImageLoaded);
        ExpectSame(loaded.form->CurrentScheme(), scheme);
        EXPECT_EQ(loaded.form->SerialExtras.Series, "LINE-A");
        // The load shows the start as eight hex digits although "0x2000" was typed; an empty start
        // stays empty.
        EXPECT_EQ(loaded.form->Controls.SerialNumbers.SNEdit2.text(), four ? "0x00002000" : "");
        // (the folder as the system writes it: the file's name and what follows)
        EXPECT_TRUE(Logged(loaded, "line.PBS\": PC serial numbers on"));
    }
}

TEST(ProjectScheme, WithoutASchemeFileTheJobLoadsWithPcSerialNumbersOff) {
    FormWithPorts saved;
    testing_support::ChooseChipWithImage(saved, "HC32L136K8TA", 7);
    SetScheme(*saved.form, true);
    const std::string path = testing_support::SaveAnswered(saved, "JOB.PBK");
    // With the scheme file removed, the job still loads, but PC serial numbers are switched off.
    std::filesystem::remove(saved.dir.folder() + "JOB.PBS");

    FormWithPorts loaded;
    // Leftover settings in the loading form, so the test sees the load clear them.
    loaded.form->Controls.SerialNumbers.ChkBoxPCSN.setChecked(true);
    loaded.form->SerialExtras.Series = "left over";
    testing_support::LoadAnswered(loaded, path);
    ASSERT_TRUE(loaded.form->State.Image.ImageLoaded);
    EXPECT_FALSE(loaded.form->Controls.SerialNumbers.ChkBoxPCSN.checked());
    EXPECT_FALSE(loaded.form->CurrentScheme().On);
    EXPECT_EQ(loaded.form->SerialExtras.Series, "");
    EXPECT_TRUE(Logged(loaded, "no serial scheme beside JOB.PBK: PC serial numbers off"));
}

TEST(ProjectScheme, ADamagedSchemeOrOneOfAnotherFileRefusesTheJob) {
    FormWithPorts saved;
    testing_support::ChooseChipWithImage(saved, "HC32L136K8TA", 7);
    SetScheme(*saved.form, true);
    const std::string a = testing_support::SaveAnswered(saved, "a.PBK");
    // Each save draws fresh random bytes, so a.PBK and b.PBK differ. A copy of a.PBS beside b.PBK
    // therefore belongs to a different file.
    const std::string b = testing_support::SaveAnswered(saved, "b.PBK");
    const std::string schemeB = saved.dir.folder() + "b.PBS";
    // Removed first: overwrite_existing fails under mingw's library.
    std::filesystem::remove(schemeB);
    std::filesystem::copy_file(saved.dir.folder() + "a.PBS", schemeB);
    // A second "step" key damages a.PBS after b.PBS was copied from it, so each case has its own
    // cause.
    std::ofstream(saved.dir.folder() + "a.PBS", std::ios::app) << "step = 0\n";

    for (const auto& [path, why] :
         {std::pair{a, "damaged (line 13: \"step\" given twice)"}, std::pair{b, "its SHA-256 differs"}}) {
        FormWithPorts loaded;
        loaded.ui.shown.clear();
        // Called directly to see the return code; the error box must name the scheme file's path
        // and the cause.
        EXPECT_EQ(loaded.form->LoadProjectFile(path), image::kProjectBadScheme);
        const auto errors = loaded.ui.texts("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(ledger::SchemeFilePathFor(path)), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(why), std::string::npos) << errors[0];
        // A refused job takes nothing: no image and no chip name.
        EXPECT_FALSE(loaded.form->State.Image.ImageLoaded);  // nothing of the job taken
        EXPECT_EQ(loaded.form->State.ChipName, "");
    }
}

TEST(ProjectScheme, ASchemeWhoseChannelsWouldMeetIsNotSaved) {
    FormWithPorts saved;
    testing_support::ChooseChipWithImage(saved, "HC32L136K8TA", 7);
    SetScheme(*saved.form, true);
    // Channel 3 now starts where channel 1 does. The save shows one error and writes no project
    // file.
    saved.form->Controls.SerialNumbers.SNEdit3.setText("0x1000");
    const std::string path = testing_support::SaveAnswered(saved, "meet.PBK");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(saved.ui.texts("error"),
              std::vector<std::string>{"Serial numbers: channels 1 and 3 have the same serial start 0x00001000."});
}

TEST(ProjectScheme, AJobsCodeNeverNamesTheSchemeFile) {
    FormWithPorts f;
    std::filesystem::create_directory(f.dir.folder() + "Jobs");
    std::ofstream(f.dir.folder() + "Jobs/JOB.PBS") << "rombexzoz-serial-scheme 1\n";
    const app::JobCodes codes("", "", "", f.dir.folder());
    // FindProject never returns the .PBS file, whether the code is given bare, with the extension,
    // or in lower case.
    for (const char* code : {"JOB", "JOB.PBS", "job.pbs"}) EXPECT_EQ(codes.FindProject(code).Path, "") << code;
    std::ofstream(f.dir.folder() + "Jobs/JOB.PBK") << "x";
    // Once JOB.PBK exists, the bare code finds it.
    EXPECT_EQ(codes.FindProject("JOB").Path, f.dir.folder() + "Jobs/JOB.PBK");
    EXPECT_EQ(codes.FindProject("JOB.PBS").Path, "");
}

}  // namespace
