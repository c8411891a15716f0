// Automatic programming on four simulated units over real pseudo-terminals:
// a blank chip, a protected one, a written one and an empty socket.
#include <gtest/gtest.h>

#include <cstdio>

#include "ChipAndImage.h"
#include "FormOnUnits.h"
#include "protocol/OperationState.h"

namespace {

using namespace testing_support;

constexpr const char* kChip = "HC32F030K8TA";

// Each test starts from this state: the form shown on four simulated units, all four online, kChip
// chosen and a random image of 40 KiB + 100 bytes (41060) loaded from FlashStart.
struct Job : FormOnUnits {
    std::vector<uint8_t> data;

    Job() {
        Show();
        // A constructor cannot use ASSERT_*, which returns from a void function, so a failed step
        // is recorded and the test carries on.
        EXPECT_TRUE(RunUntil([this] { return OnlineCount() == 4; }));
        EXPECT_TRUE(ChooseChip(*form, ui, kChip));
        const std::string hex = dir.folder() + "image.hex";
        // data keeps the file's own bytes, so tests can check a chip against the file and not only
        // against the form's buffer.
        data = WriteHexFile(hex, form->State.Image.FlashStart, 40 * 1024 + 100);
        EXPECT_TRUE(LoadObjectFile(*form, ui, hex));
    }
    // True once no channel is busy; false if RunUntil gives up first.
    bool RunToEnd() {
        return RunUntil([this] {
            for (protocol::Channel& ch : form->AllChannels())
                if (ch.Op.ChannelBusy) return false;
            return true;
        });
    }
    // Copied inside Inspect; left empty when the socket holds no chip.
    std::vector<uint8_t> ChipFlash(int unit) {
        std::vector<uint8_t> out;
        units.Inspect(unit, [&](const sim::Unit& u) {
            if (u.Chip()) out = u.Chip()->Flash();
        });
        return out;
    }
    // False when the socket is empty as well as when the chip is unprotected.
    bool ChipProtected(int unit) {
        bool out = false;
        units.Inspect(unit, [&](const sim::Unit& u) { out = u.Chip() && u.Chip()->ReadProtected(); });
        return out;
    }
    // The channel's log lines, without their time.
    std::vector<std::string> Lines(int channel) {
        std::vector<std::string> out;
        const std::string chip = "芯片" + std::to_string(channel) + " ";
        const std::string timeout = "芯片 " + std::to_string(channel) + " ";
        for (const std::string& line : form->Controls.Log.InfoMemo.lines()) {
            // The timestamp ends at the first space from position 2 on; a line with no such space
            // is kept whole.
            const size_t at = line.find(' ', 2);
            const std::string text = at == std::string::npos ? line : line.substr(at + 1);
            // rfind at position 0 is a prefix test; both prefixes, with and without a space before
            // the number, count as the channel's.
            if (text.rfind(chip, 0) == 0 || text.rfind(timeout, 0) == 0) out.push_back(text);
        }
        return out;
    }
};

TEST(AutoProgramming, FourUnitsEachLeftAsItsChipAllows) {
    Job job;
    // Units 0 to 2 get a blank, a read-protected and a written chip, and socket 3 is emptied, so
    // each channel takes a different path through the job.
    ASSERT_EQ(job.units.SetChip(1, sim::ChipKind::ReadProtected), "");
    ASSERT_EQ(job.units.SetChip(2, sim::ChipKind::Full), "");
    ASSERT_EQ(job.units.Remove(3), "");
    job.form->Controls.Chip.ChkBoxEnROP.setChecked(false);
    // A space pressed with the log memo focused starts the job, as the logged lines below show.
    job.form->FormKeyPress(' ', {kit::ControlKind::Memo, "InfoMemo"});
    ASSERT_TRUE(job.RunToEnd());

    const std::vector<uint8_t>& image = job.form->State.Buffers.Flash;
    // Every chip must hold the form's whole buffer over FlashSizeKB * 1024 bytes, and its first
    // 41060 bytes must be the file's.
    const size_t flashBytes = job.form->State.Image.FlashSizeKB * 1024u;
    for (int unit : {0, 1, 2}) {
        SCOPED_TRACE(unit);
        const std::vector<uint8_t> chip = job.ChipFlash(unit);
        ASSERT_EQ(chip.size(), flashBytes);
        EXPECT_TRUE(std::equal(chip.begin(), chip.end(), image.begin()));
        EXPECT_TRUE(std::equal(job.data.begin(), job.data.end(), chip.begin()));
        EXPECT_EQ(job.Gauge(unit + 1).foreColour(), kit::kBlue);
        EXPECT_EQ(job.Channel(unit + 1).Op.ResultCode, 0);
        EXPECT_FALSE(job.ChipProtected(unit));
    }
    using Lines = std::vector<std::string>;
    // Channel 1 (blank chip) goes straight to programming; channel 2 (protected) is erased first;
    // channel 3 (written) fails the blank check and is erased; channel 4 gets no reply.
    EXPECT_EQ(job.Lines(1),
              (Lines{"芯片1 ：芯片查空......", "芯片1 ：当前芯片为空!", "芯片1 ：开始芯片编程...",
                     "芯片1 ：编程操作成功!", "芯片1 ：开始数据校验......", "芯片1 ：Flash数据校验成功!"}));
    EXPECT_EQ(job.Lines(2), (Lines{"芯片2 ：芯片查空......", "芯片2 ：芯片已保护，擦除芯片...",
                                   "芯片2 ：擦除芯片操作成功!", "芯片2 ：开始芯片编程...", "芯片2 ：编程操作成功!",
                                   "芯片2 ：开始数据校验......", "芯片2 ：Flash数据校验成功!"}));
    EXPECT_EQ(job.Lines(3), (Lines{"芯片3 ：芯片查空......", "芯片3 ：当前芯片不为空!", "芯片3 ：芯片擦除......",
                                   "芯片3 ：擦除芯片操作成功!", "芯片3 ：开始芯片编程...", "芯片3 ：编程操作成功!",
                                   "芯片3 ：开始数据校验......", "芯片3 ：Flash数据校验成功!"}));
    EXPECT_EQ(job.Lines(4), (Lines{"芯片4 ：芯片查空......", "芯片4 ：芯片没有响应！"}));
    EXPECT_EQ(job.Gauge(4).foreColour(), kit::kRed);
    // Only the three programmed chips count, so the counter and its status panel show 3.
    EXPECT_EQ(job.form->State.OnlineCounter, 3u);
    EXPECT_EQ(job.form->Controls.Status.StatusBar1.panels()[3].text, "联机计数器：3");
    EXPECT_TRUE(job.ui.texts("information").empty());
}

// With the read-protection box checked, the option bytes are written after verification on every
// channel, so those are each channel's last two lines.
TEST(AutoProgramming, ReadProtectionWrittenLast) {
    Job job;
    job.form->Controls.Chip.ChkBoxEnROP.setChecked(true);
    job.form->Controls.Buttons.AutoSpdBtn.click();
    ASSERT_TRUE(job.RunToEnd());
    for (int unit = 0; unit < 4; ++unit) {
        EXPECT_TRUE(job.ChipProtected(unit)) << unit;
        const std::string n = std::to_string(unit + 1);
        const std::vector<std::string> lines = job.Lines(unit + 1);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "芯片" + n + " ：写Option Byte......");
        EXPECT_EQ(lines.back(), "芯片" + n + " ：设置保护操作成功!");
    }
    EXPECT_EQ(job.form->State.OnlineCounter, 4u);
}

TEST(AutoProgramming, VerifyFindsAByteTheChipDoesNotHold) {
    Job job;
    job.form->Controls.Buttons.AutoSpdBtn.click();
    ASSERT_TRUE(job.RunToEnd());
    // Flipping one buffer byte makes the image differ from every chip, so each of the four
    // verifies must fail at that byte.
    job.form->State.Buffers.Flash[0x1234] ^= 0x5A;
    job.form->Controls.Buttons.SpdBtnVerify.click();
    ASSERT_TRUE(job.RunToEnd());
    EXPECT_EQ(job.ui.texts("yesabort").size(), 4u);  // one per channel: Abort at the first byte
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(job.Lines(n).back(), "芯片" + std::to_string(n) + " ：数据校验错误！");
        EXPECT_EQ(job.Channel(n).Op.ResultCode, 0x31);
    }
}

// Online serial numbers, four streams: each socket's chip gets the next
// number of its channel's stream, the next run the next numbers; "编程"
// alone takes the next one too, and a verify alone compares against the
// number each chip got. The edits keep the series' first numbers.
TEST(AutoProgramming, EachSocketWritesItsOwnSerialNumbers) {
    Job job;
    app::MainForm& m = *job.form;
    m.Controls.SerialNumbers.CheckBoxSN.setChecked(true);
    m.Controls.SerialNumbers.ChkBoxPCSN.setChecked(true);
    m.Controls.SerialNumbers.AddrEdit.setText("0xFF00");
    // Unchecked means least significant byte first, which serialAt assembles: bytes 00 01 03 00 at
    // 0xFF00 read as 0x301.
    m.Controls.SerialNumbers.SNOrderChk.setChecked(false);  // least significant first
    m.Controls.SerialNumbers.GainEdit.setText("1");
    kit::Edit* edits[] = {&m.Controls.SerialNumbers.SNEdit1, &m.Controls.SerialNumbers.SNEdit2,
                          &m.Controls.SerialNumbers.SNEdit3, &m.Controls.SerialNumbers.SNEdit4};
    // Channel n's stream starts at n * 0x100: 0x100 to 0x400.
    for (int n = 0; n < 4; ++n) edits[n]->setText("0x" + std::to_string(n + 1) + "00");
    const auto serialAt = [&job](int unit) {
        const std::vector<uint8_t> chip = job.ChipFlash(unit);
        // A chip too short to hold the number yields 0, so the check fails instead of reading past
        // the end.
        if (chip.size() < 0xFF04) return 0u;
        return unsigned{chip[0xFF00]} | unsigned{chip[0xFF01]} << 8 | unsigned{chip[0xFF02]} << 16 |
               unsigned{chip[0xFF03]} << 24;
    };
    // Kept to show afterwards that serial numbers went to the chips and not into the shown buffer.
    const std::vector<uint8_t> shown = m.State.Buffers.Flash;
    for (unsigned run : {0u, 1u}) {
        SCOPED_TRACE(run);
        m.Controls.Buttons.AutoSpdBtn.click();
        ASSERT_TRUE(job.RunToEnd());
        for (int unit = 0; unit < 4; ++unit) {
            // Run 0 writes the first numbers, run 1 the next: unit 2 gets 0x300, then 0x301.
            EXPECT_EQ(serialAt(unit), (unit + 1) * 0x100u + run) << unit;
            EXPECT_EQ(job.Channel(unit + 1).Op.ResultCode, 0);
            EXPECT_EQ(edits[unit]->text(), "0x" + std::to_string(unit + 1) + "00");
        }
    }
    m.Controls.Buttons.SpdBtnVerify.click();
    ASSERT_TRUE(job.RunToEnd());
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(job.Lines(n).back(), "芯片" + std::to_string(n) + " ：Flash数据校验成功!");

    // Unit 2's socket gets a blank chip, so programming alone, without an erase, can write it.
    ASSERT_EQ(job.units.SetChip(2, sim::ChipKind::Blank), "");
    m.Controls.Buttons.SpdBtnProg.click();
    ASSERT_TRUE(job.RunToEnd());
    // Unit 2 already took 0x300 and 0x301 in the two runs, so its stream's next number is 0x302.
    EXPECT_EQ(serialAt(2), 0x302u) << "program alone takes the next number";
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), m.State.Buffers.Flash.begin()))
        << "the shown image is the file's";
    EXPECT_TRUE(job.ui.texts("yesabort").empty());
}

}  // namespace

namespace {

// Download puts each unit in its ready state, holding the form's whole flash buffer.
TEST(Download, RamCodeConfigurationAndImageReachEveryUnit) {
    Job job;
    job.form->Controls.Buttons.SpdBtnDownLoad.click();
    ASSERT_TRUE(job.RunToEnd());
    for (int unit = 0; unit < 4; ++unit) {
        SCOPED_TRACE(unit);
        bool ready = false;
        std::vector<uint8_t> image;
        job.units.Inspect(unit, [&](const sim::Unit& u) {
            ready = u.DownloadReady();
            image = u.DownloadedImage();
        });
        EXPECT_TRUE(ready);
        ASSERT_EQ(image.size(), job.form->State.Image.FlashSizeKB * 1024u);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), job.form->State.Buffers.Flash.begin()));
        EXPECT_EQ(job.Channel(unit + 1).Op.ResultCode, 0);
    }
    std::vector<std::string> done;
    for (const std::string& line : job.form->Controls.Log.InfoMemo.lines())
        if (line.find("下载") != std::string::npos) done.push_back(line.substr(line.find(' ', 2) + 1));
    std::sort(done.begin(), done.end());  // the units answer in their own order
    // A RAM-code line and a success line per unit, but the data line only once, for unit 1; the
    // success lines use an ASCII colon, not the full-width one.
    std::vector<std::string> expected{
        "编程器1 ：下载RAMCode数据......", "编程器2 ：下载RAMCode数据......", "编程器3 ：下载RAMCode数据......",
        "编程器4 ：下载RAMCode数据......", "编程器1 ：下载数据......",        "编程器1 : 下载操作成功!",
        "编程器2 : 下载操作成功!",         "编程器3 : 下载操作成功!",         "编程器4 : 下载操作成功!"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(done, expected);
}

}  // namespace
