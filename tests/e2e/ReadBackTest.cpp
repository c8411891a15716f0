// The read-back commands against simulated units over real pseudo-terminals:
// a programmed chip read back into the image, the identifiers of every
// socket, memory at an address.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ChipAndImage.h"
#include "FormOnUnits.h"
#include "app/ReadAddressForm.h"
#include "readback/ReplySteps.h"

namespace {

using namespace testing_support;

// The image written by ProgramChips is 18 KB, so it fills this whole Flash.
constexpr const char* kChip = "HC32F002C4PZ";  // 18 KB of Flash

// Fixture with four units online and kChip chosen. data keeps the bytes written to image.hex, so
// that read-backs can be compared against them.
struct ReadJob : FormOnUnits {
    std::vector<uint8_t> data;

    ReadJob() {
        Show();
        EXPECT_TRUE(RunUntil([this] { return OnlineCount() == 4; }));
        EXPECT_TRUE(ChooseChip(*form, ui, kChip));
    }
    // Waits until no channel is busy; false if that never happens within RunUntil's limit.
    bool RunToEnd() {
        return RunUntil([this] {
            for (protocol::Channel& ch : form->AllChannels())
                if (ch.Op.ChannelBusy) return false;
            return true;
        });
    }
    // Programs every socket with pseudo-random bytes over the whole chip.
    void ProgramChips() {
        const std::string hex = dir.folder() + "image.hex";
        data = WriteHexFile(hex, form->State.Image.FlashStart, 18 * 1024);
        ASSERT_TRUE(LoadObjectFile(*form, ui, hex));
        form->Controls.Chip.ChkBoxEnROP.setChecked(false);
        // The automatic run programs every socket; only channel 1's result is checked here.
        form->AutoSpdBtnClick();
        ASSERT_TRUE(RunToEnd());
        ASSERT_EQ(Channel(1).Op.ResultCode, 0);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const std::string& line : form->Controls.Log.InfoMemo.lines()) {
            // For a line starting with "> ", everything up to and including the next space after
            // it is dropped; for example "> ab cd" becomes "cd". Other lines are kept whole, and
            // so is a "> " line with no later space.
            const size_t at = line.rfind("> ", 0) == 0 ? line.find(' ', 2) : std::string::npos;
            out.push_back(at == std::string::npos ? line : line.substr(at + 1));
        }
        return out;
    }
};

TEST(ReadBackEndToEnd, ProgrammedChipReadBackIntoAClearedImage) {
    ReadJob job;
    job.ProgramChips();
    // Both the Flash buffer and the loaded flag are cleared, so the read-back has to refill both
    // itself.
    std::fill(job.form->State.Buffers.Flash.begin(), job.form->State.Buffers.Flash.end(), 0x00);
    job.form->State.Image.ImageLoaded = false;
    job.form->Controls.Menus.ReadChipMemory1.click();
    ASSERT_TRUE(job.RunToEnd());
    EXPECT_EQ(job.Channel(1).Op.ResultCode, 0);
    EXPECT_TRUE(job.form->State.Image.ImageLoaded);
    const auto& flash = job.form->State.Buffers.Flash;
    EXPECT_TRUE(std::equal(job.data.begin(), job.data.end(), flash.begin()));
    const auto texts = job.Texts();
    // The exact success line, matched whole once Texts has stripped its prefix.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "芯片 ：Main Flash读取成功!"), texts.end());
}

// The chip read back becomes the job: the next automatic run programs its
// content into every socket, and the records name it.
TEST(ReadBackEndToEnd, AReadBackChipIsTheNextRunsJob) {
    ReadJob job;
    job.ProgramChips();
    // Another file is loaded; the chip in socket 1 still holds the first.
    const std::string other = job.dir.folder() + "other.hex";
    WriteHexFile(other, job.form->State.Image.FlashStart, 18 * 1024, 99);
    // A second file of the same size is loaded, while socket 1's chip still holds data.
    ASSERT_TRUE(LoadObjectFile(*job.form, job.ui, other));
    job.form->Controls.Menus.ReadChipMemory1.click();
    ASSERT_TRUE(job.RunToEnd());
    ASSERT_EQ(job.Channel(1).Op.ResultCode, 0);
    // After the read-back, the product name names the chip the image was read from.
    EXPECT_EQ(job.form->Controls.Log.ProductEdit.text(), "Chip 1 read-back");
    // Units 1 to 3 get blank chips and unit 0 keeps its own. All four matching data afterwards
    // shows that the read-back content was programmed, not other.hex.
    for (int unit : {1, 2, 3}) ASSERT_EQ(job.units.SetChip(unit, sim::ChipKind::Blank), "");
    job.form->AutoSpdBtnClick();
    ASSERT_TRUE(job.RunToEnd());
    for (int unit = 0; unit < 4; ++unit) {
        std::vector<uint8_t> chip;
        job.units.Inspect(unit, [&](const sim::Unit& u) { chip = u.Chip()->Flash(); });
        ASSERT_GE(chip.size(), job.data.size());
        EXPECT_TRUE(std::equal(job.data.begin(), job.data.end(), chip.begin())) << unit;
    }
    std::string records;
    // Reads a file in Log whose name starts with "records-"; if there are several, the last one
    // the iterator yields is kept. The product name must appear there as a CSV field.
    for (const auto& entry : std::filesystem::directory_iterator(job.dir.path() / "Log"))
        if (entry.path().filename().string().rfind("records-", 0) == 0) {
            std::ifstream in(entry.path());
            records.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    EXPECT_NE(records.find(",Chip 1 read-back,"), std::string::npos) << records;
}

TEST(ReadBackEndToEnd, EverySocketsIdentifier) {
    ReadJob job;
    job.form->Controls.Menus.ReadChipID1.click();
    ASSERT_TRUE(job.RunToEnd());
    const auto texts = job.Texts();
    for (int unit = 0; unit < 4; ++unit) {
        std::array<uint8_t, sim::kChipIdSize> id{};
        job.units.Inspect(unit, [&](const sim::Unit& u) { id = u.Chip()->Id(); });
        // Each socket's line carries its number 1 to 4 and the chip's ID text, while the form's
        // ChipIds are indexed from 0.
        const std::string expected = "芯片" + std::to_string(unit + 1) + " ：UID=" + readback::ChipIdText(id);
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
        EXPECT_EQ(job.form->ChipIds[unit], readback::ChipIdText(id));
    }
}

TEST(ReadBackEndToEnd, MemoryAtAnAddressPrintedLineByLine) {
    ReadJob job;
    job.ProgramChips();
    // Scripted answer to the address dialog: address 0x1234, a count of 32, then OK.
    job.ui.modalScript.push_back([](kit::DialogModel& dialog) {
        auto& form = dynamic_cast<app::TSetAddressForm&>(dialog);
        form.EditAddr.setText("0x1234");
        form.SpinEditRD.setText("32");
        form.BitBtnOK.click();
        return form.ModalResult;
    });
    // The log is cleared so that Texts holds only the dump's lines.
    job.form->Controls.Log.InfoMemo.clear();
    job.form->Controls.Menus.ReadAddress1.click();
    ASSERT_TRUE(job.RunToEnd());
    EXPECT_EQ(job.Channel(1).Op.ResultCode, 0);
    const auto texts = job.Texts();
    ASSERT_EQ(texts.size(), 2u);  // exactly the 32 bytes asked for
    // The first line begins at 0x1230, the 16-byte line that holds 0x1234. Its expected bytes are
    // data from offset 0x1230 onward.
    std::string first = "0x00001230 : ";
    for (size_t i = 0; i < 16; ++i) {
        char piece[4];
        std::snprintf(piece, sizeof piece, "%02X ", job.data[0x1230 + i]);
        first += piece;
    }
    EXPECT_EQ(texts[0], first);
    // Two lines of 16 bytes cover 0x1230 to 0x124F, so the second line begins at 0x1240.
    EXPECT_EQ(texts[1].substr(0, 13), "0x00001240 : ");
}

}  // namespace
