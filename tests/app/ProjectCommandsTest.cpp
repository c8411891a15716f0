// Saving the set-up as a project file and loading it back through the
// window's commands, as an operator does.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "ProjectFixture.h"
#include "image/ProjectFile.h"

namespace {

using testing_support::FormSnapshot;
using testing_support::FormWithPorts;

// Reads the whole file in binary mode into a byte vector. A path that cannot be opened yields an
// empty vector, because both stream iterators then start at end-of-stream.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts log lines that contain text anywhere in them, not lines equal to it, so surrounding
// prefixes still match. Tests expect a count of 1 to show that a message was logged exactly once.
int CountLines(const std::vector<std::string>& log, const std::string& text) {
    return static_cast<int>(std::count_if(
        log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// Every setting a project carries, away from its default.
void SetEverySetting(app::MainForm& m) {
    m.Controls.SerialNumbers.CheckBoxSN.setChecked(true);
    m.Controls.SerialNumbers.ChkBoxSNDP.setChecked(true);
    m.Controls.SerialNumbers.SNEdit1.setText("2147483648");  // bit 31 set
    m.Controls.SerialNumbers.SNEdit2.setText("4294967295");
    m.Controls.SerialNumbers.SNEdit3.setText("7");
    m.Controls.SerialNumbers.SNEdit4.setText("2147483649");
    m.Controls.SerialNumbers.GainEdit.setText("3");
    m.Controls.SerialNumbers.AddrEdit.setText("0x00001230");
    m.Controls.SerialNumbers.SNOrderChk.setChecked(true);
    m.Controls.Chip.RadioGpVolt.setItemIndex(1);
    m.Controls.Chip.CheckBoxOTP.setChecked(true);
    m.Controls.Chip.ChkBoxBlkEr.setChecked(true);
    m.Controls.Chip.RadioGroupIF.setItemIndex(1);
    m.Controls.Limits.ChkBoxAuto.setChecked(true);
    m.Controls.Limits.SpinEditIn.setText("90");
    m.Controls.Limits.SpinEditOut.setText("120");
    m.Controls.Outputs.SpinEditVddTim.setText("50");
    m.Controls.Outputs.SpinEditRstTim.setText("30");
    m.Controls.Limits.SpinEditRTM.setText("200");
    m.Controls.Outputs.ChkBoxVDD.setChecked(false);
    m.Controls.Outputs.RadioGrpRST.setItemIndex(2);
    m.Controls.Outputs.CheckBoxRun.setChecked(true);
    m.Controls.Limits.ChkBoxRunSHT.setChecked(true);
    m.Controls.Limits.CheckBoxCtrl.setChecked(true);
    m.Controls.Limits.SpinEditNum.setText("500");
    m.SetImageName("产品-Alpha");
    // 0xA0 + i wraps past 0xFF when cast to uint8_t (i = 96 gives 0x00), so each of the 128 option
    // bytes differs from its neighbour.
    for (size_t i = 0; i < 128; ++i) m.State.Buffers.Option[i] = static_cast<uint8_t>(0xA0 + i);
}

// The load goes into a fresh FormWithPorts, so every restored value must come from the file rather
// than from state left in the saving form.
TEST(ProjectCommands, SaveThenLoadRestoresTheWholeSetUp) {
    FormWithPorts saved;
    testing_support::ChooseChipWithImage(saved, "HC32L136K8TA", 7);
    SetEverySetting(*saved.form);
    const std::string path = testing_support::SaveAnswered(saved, "line.PBK");

    // A successful save shows exactly one message box naming the path, and logs the same text
    // once.
    EXPECT_EQ(saved.ui.texts("message"), std::vector<std::string>{"Created Project File : " + path});
    EXPECT_EQ(CountLines(saved.Log(), "Created Project File : " + path), 1);
    EXPECT_EQ(FileBytes(path).size(), 69300u);  // 64 KB, no OTP data
    saved.form->RandomByte = testing_support::CountingBytes();
    const FormSnapshot before(*saved.form);

    FormWithPorts loaded;
    loaded.ui.shown.clear();
    loaded.form->RandomByte = testing_support::CountingBytes();
    testing_support::LoadAnswered(loaded, path);
    auto& m = *loaded.form;
    EXPECT_EQ(loaded.ui.texts("message"), std::vector<std::string>{"Project File Open Success!"});
    EXPECT_EQ(CountLines(loaded.Log(), "Load Brelko Project file of \"" + path + "\" at 2024-05-17"), 1);
    // The load selects the chip named in the file, and that selection logs this line once.
    EXPECT_EQ(CountLines(loaded.Log(), "Chip \"HC32L136K8TA\" has been selected!"), 1);
    const FormSnapshot after(m);

    // Only the first 64 KB, the chip's Flash size, is compared; bytes beyond it are not required
    // to match.
    EXPECT_TRUE(std::equal(before.flash.begin(), before.flash.begin() + 64 * 1024, after.flash.begin()));
    EXPECT_TRUE(before.option == after.option);
    EXPECT_TRUE(before.block == after.block) << "the configuration differs";
    EXPECT_EQ(after.serialStarts, (std::array<uint32_t, 4>{2147483648u, 4294967295u, 7, 2147483649u}));
    EXPECT_EQ(before.controls, after.controls);
    EXPECT_EQ(m.Controls.SerialNumbers.SNEdit1.text(), "2147483648");
    EXPECT_EQ(m.Controls.SerialNumbers.SNEdit4.text(), "2147483649");
    EXPECT_EQ(m.Controls.Chip.MCUNameEdit.text(), "HC32L136K8TA");
    EXPECT_EQ(m.Controls.Log.ProductEdit.text(), "产品-Alpha");
    EXPECT_EQ(m.Controls.Status.StatusBar1.panels().at(2).text, "产品-Alpha");
    // 4096 rows for 64 KB works out to 16 bytes per row.
    EXPECT_EQ(m.Controls.Chip.lbFlashSize.caption(), "64 KB.");
    EXPECT_EQ(m.FlashView.rows(), 4096u);
    EXPECT_EQ(m.Controls.Views.ViewPageCtrl.activePage(), &m.Controls.Views.ChipSett);
    EXPECT_TRUE(m.State.Image.ChipSelected);
    EXPECT_TRUE(m.State.Image.ImageLoaded);
    // A project load sets ImageLoaded but not FileLoaded. LoadStart and LoadEnd span the whole 64
    // KB, from 0 to 0xFFFF.
    EXPECT_FALSE(m.State.Image.FileLoaded);
    EXPECT_EQ(m.State.Image.LoadStart, 0u);
    EXPECT_EQ(m.State.Image.LoadEnd, 0xFFFFu);
    EXPECT_EQ(m.State.Config.ProductionLimit, 500u);

    // The loaded set-up saves again, and that file loads to the same state.
    const std::string again = testing_support::SaveAnswered(loaded, "again.PBK");
    // Each save draws new random bytes, so two saves of one set-up differ byte for byte. That is
    // why the round trip is checked through snapshots rather than file contents.
    EXPECT_NE(FileBytes(again), FileBytes(path));  // fresh random bytes
    FormWithPorts third;
    third.form->RandomByte = testing_support::CountingBytes();
    testing_support::LoadAnswered(third, again);
    // Reset after the second save so that this snapshot and the one of the third form start the
    // counting sequence at the same point.
    loaded.form->RandomByte = testing_support::CountingBytes();
    const FormSnapshot reloaded(*third.form);
    const FormSnapshot second(*loaded.form);
    EXPECT_TRUE(reloaded.block == second.block);
    EXPECT_EQ(reloaded.controls, second.controls);
}

// Loading a project whose chip is already selected still runs the selection again. The count of 2
// is one selection from ChooseChipWithImage plus one from the load.
TEST(ProjectCommands, LoadingTheChipAlreadyShownStillRederivesIt) {
    FormWithPorts f;
    testing_support::ChooseChipWithImage(f, "HC32F460PCTB", 4);
    const std::string path = testing_support::SaveAnswered(f, "f460.PBK");
    // The operator changes what the chip selection derives.
    const uint16_t derived = f.form->State.Config.SpareWordB;
    f.form->State.Config.SpareWordB = 0x1234;
    // Zeroed here so that 0xFF after the load can only come from the file's option bytes.
    f.form->State.Buffers.Option[0] = 0x00;
    testing_support::LoadAnswered(f, path);
    EXPECT_EQ(CountLines(f.Log(), "Chip \"HC32F460PCTB\" has been selected!"), 2);
    EXPECT_EQ(f.form->State.Config.SpareWordB, derived);
    EXPECT_EQ(f.form->State.Config.ProtectByte, 0);
    EXPECT_EQ(f.form->State.Buffers.Option[0], 0xFF);  // the option bytes of the file
    EXPECT_TRUE(f.form->State.Image.ImageLoaded);
}

// The job's names are the form's state: a view that writes the controls
// changes neither what a project stores nor what the records name.
TEST(ProjectCommands, TheSavedNamesAreTheStatesNotTheControls) {
    FormWithPorts f;
    testing_support::ChooseChipWithImage(f, "HC32F460PCTB", 4);
    auto& m = *f.form;
    const std::string hex = (f.dir.path() / "firmware-7.hex").string();
    // A minimal Intel HEX file: one four-byte data record at address 0, then the end-of-file
    // record.
    std::ofstream(hex, std::ios::binary) << ":0400000001020304F2\n:00000001FF\n";
    // Queues the answer for the next file dialog, which the open button then consumes.
    f.ui.fileAnswers.push_back({true, hex, 1});
    m.Controls.Buttons.SpdBtnOpen.click();
    // Stops the test if the open failed, since everything after relies on the name. ImageName
    // holds only the file's name, without its folder.
    ASSERT_EQ(m.State.ImageName, "firmware-7.hex");
    EXPECT_EQ(m.Controls.Log.ProductEdit.text(), "firmware-7.hex");

    m.Controls.Log.ProductEdit.setText("typed into the view");
    EXPECT_EQ(m.Records().Texts.ProductText, "firmware-7.hex");
    EXPECT_EQ(m.Records().Texts.ChipName, "HC32F460PCTB");
    const std::string path = testing_support::SaveAnswered(f, "named.PBK");

    FormWithPorts loaded;
    testing_support::LoadAnswered(loaded, path);
    EXPECT_EQ(loaded.form->State.ImageName, "firmware-7.hex");
    EXPECT_EQ(loaded.form->State.ChipName, "HC32F460PCTB");
    EXPECT_EQ(loaded.form->Controls.Log.ProductEdit.text(), "firmware-7.hex");
    EXPECT_EQ(loaded.form->Controls.Chip.MCUNameEdit.text(), "HC32F460PCTB");
}

TEST(ProjectCommands, EdgeCasesOfTheSetUp) {
    FormWithPorts f;
    testing_support::ChooseChipWithImage(f, "HC32L136K8TA", 7);
    auto& m = *f.form;
    // A chip with OTP data memory; the limit off (stored as 0xFFFFFFFF);
    // a product text longer than its field; serials shown in hex.
    m.State.Image.OtpPresent = true;
    m.State.Image.DataSize = 1024;
    for (size_t i = 0; i < 1024; ++i) m.State.Buffers.Data[i] = static_cast<uint8_t>(i ^ 0x5A);
    m.Controls.Limits.CheckBoxCtrl.setChecked(false);
    m.Controls.SerialNumbers.CheckBoxSN.setChecked(true);
    m.Controls.SerialNumbers.SNEdit1.setText("0x8000ABCD");
    m.SetImageName(std::string(60, 'P'));
    const std::string first = testing_support::SaveAnswered(f, "otp1.PBK");
    const std::string second = testing_support::SaveAnswered(f, "otp2.PBK");
    // Bit 7 of the mode byte both times; 1 + 1024 + 1 bytes of EEP section.
    EXPECT_EQ(FileBytes(first).at(305) & 0x80, 0x80);
    EXPECT_EQ(FileBytes(second).at(305) & 0x80, 0x80);
    // 69300 is the 64 KB file without data memory; the data section adds 1026 bytes, giving 70326.
    EXPECT_EQ(FileBytes(first).size(), 69300u + 1026u);

    FormWithPorts g;
    // A different chip and seed 99 first, so every value checked below must have been replaced by
    // the load.
    testing_support::ChooseChipWithImage(g, "HC32F460PCTB", 4, 99);  // something else first
    testing_support::LoadAnswered(g, second);
    auto& n = *g.form;
    EXPECT_EQ(n.Controls.Log.ProductEdit.text(), std::string(48, 'P'));
    EXPECT_EQ(n.Controls.Limits.SpinEditNum.text(), "0");
    EXPECT_FALSE(n.Controls.Limits.CheckBoxCtrl.checked());
    // The load writes the start in lower-case hex, not as the operator typed it.
    EXPECT_EQ(n.Controls.SerialNumbers.SNEdit1.text(), "0x8000abcd");
    EXPECT_TRUE(n.State.Image.OtpPresent);
    EXPECT_EQ(n.State.Image.DataSize, 1024);
    EXPECT_TRUE(
        std::equal(m.State.Buffers.Data.begin(), m.State.Buffers.Data.begin() + 1024, n.State.Buffers.Data.begin()));
    // 1024 bytes at 16 per row make 64 rows; the test expects one row more than that.
    EXPECT_EQ(n.Controls.Views.EEPDataView.rowCount(), 1 + 64);
}

TEST(ProjectCommands, SavingNeedsAChipAndAnImage) {
    FormWithPorts f;
    f.ui.shown.clear();
    // The first click has no chip and the second has a chip but no image. Each click shows one
    // information box, in that order, and neither opens the save dialog.
    f.form->Controls.Menus.SavetoProjectFile1.click();
    f.form->State.Image.ChipSelected = true;
    f.form->Controls.Menus.SavetoProjectFile1.click();
    EXPECT_EQ(f.ui.texts("information"), (std::vector<std::string>{"未选择芯片型号！", "未加载目标文件！"}));
    EXPECT_TRUE(f.ui.texts("save").empty());

    // Cancelling the dialog writes nothing.
    testing_support::ChooseChipWithImage(f, "HC32L136K8TA", 7);
    // No file answer is queued for this dialog, and the test expects it to act as cancelled: no
    // .PBK in the folder and no message.
    f.form->Controls.Menus.SavetoProjectFile1.click();
    EXPECT_EQ(f.ui.texts("save"), std::vector<std::string>{"Save to Rombex200xx Project File"});
    for (const auto& entry : std::filesystem::directory_iterator(f.dir.path()))
        EXPECT_NE(entry.path().extension(), ".PBK") << entry.path();
    EXPECT_TRUE(f.ui.texts("message").empty());
}

TEST(ProjectCommands, AFailedSaveSaysWhyAndKeepsTheOldFile) {
    FormWithPorts f;
    testing_support::ChooseChipWithImage(f, "HC32L136K8TA", 7);
    const std::string path = testing_support::SaveAnswered(f, "keep.PBK");
    const std::vector<uint8_t> old = FileBytes(path);
    // With OtpPresent set, a DataSize of 5000 makes the save fail. The test expects one error box
    // naming the path, the earlier file left byte for byte, and the message count still at 1.
    f.form->State.Image.DataSize = 5000;  // more than a load accepts
    f.form->State.Image.OtpPresent = true;
    testing_support::SaveAnswered(f, "keep.PBK");
    ASSERT_EQ(f.ui.texts("error").size(), 1u);
    EXPECT_NE(f.ui.texts("error")[0].find(path), std::string::npos);
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_EQ(f.ui.texts("message").size(), 1u);  // only the first save's

    // A folder that does not exist.
    f.form->State.Image.DataSize = 0;
    // A save into a folder that does not exist reports a second error.
    testing_support::SaveAnswered(f, "missing/x.PBK");
    EXPECT_EQ(f.ui.texts("error").size(), 2u);
}

TEST(ProjectCommands, DialogsOfTheCommands) {
    FormWithPorts f;
    f.ui.shown.clear();
    // With no answers queued, both the menu item and the button open the same dialog and cancel.
    // No chip is selected afterwards.
    f.form->Controls.Menus.LoadFromProjectFile1.click();  // cancelled
    f.form->Controls.Buttons.SpdBtnLdPrj.click();
    EXPECT_EQ(f.ui.texts("open"), std::vector<std::string>(2, "Open Rombex200xx Project File"));
    EXPECT_TRUE(f.ui.texts("message").empty());
    EXPECT_FALSE(f.form->State.Image.ChipSelected);
}

}  // namespace
