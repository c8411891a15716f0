// Collecting the window's settings into the configuration state, and the
// settings handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FormWithPorts.h"

namespace {

using testing_support::FormWithPorts;
using Starts = std::array<uint32_t, 4>;

// The serial-number start values of channels 1..4.
Starts SerialStarts(app::MainForm& m) {
    // Each channel fills the slot of its own number's index, so the result is in channel order
    // whatever order AllChannels yields.
    Starts out{};
    for (protocol::Channel& ch : m.AllChannels()) out[ch.Number.Index()] = ch.SerialStart;
    return out;
}

// Seeds known starts so a test can tell which ones CollectConfig overwrites and which it leaves
// alone.
void SetSerialStarts(app::MainForm& m, const Starts& values) {
    for (protocol::Channel& ch : m.AllChannels()) ch.SerialStart = values[ch.Number.Index()];
}

// Each spin edit reaches its field clamped to the edit's bounds and in the
// field's units (10 or 30 ms); the edit is corrected to the value sent, and
// a value out of bounds is logged, once.
TEST(CollectConfig, SpinEditsAreClampedScaledAndShowWhatIsSent) {
    // Each case names the edit, the typed text, the value expected in the field's units, the
    // edit's text after collection, and whether exactly one log line is expected.
    struct Case {
        kit::SpinEdit& (*spin)(app::MainWindowControls&);
        std::string typed;
        int expected;
        std::string shown;  // the text after the collection
        int (*field)(const protocol::ConfigState&);
        bool logged = false;  // out of bounds or no number
    };
    auto in = [](const protocol::ConfigState& c) -> int { return c.ChipInDelay; };
    auto out = [](const protocol::ConfigState& c) -> int { return c.ChipOutDelay; };
    auto on = [](const protocol::ConfigState& c) -> int { return c.PowerOnDelay; };
    auto off = [](const protocol::ConfigState& c) -> int { return c.PowerOffDelay; };
    auto run = [](const protocol::ConfigState& c) -> int { return c.RunTime; };
    auto chipIn = [](app::MainWindowControls& c) -> kit::SpinEdit& { return c.Limits.SpinEditIn; };
    auto chipOut = [](app::MainWindowControls& c) -> kit::SpinEdit& { return c.Limits.SpinEditOut; };
    auto runTime = [](app::MainWindowControls& c) -> kit::SpinEdit& { return c.Limits.SpinEditRTM; };
    auto resetTime = [](app::MainWindowControls& c) -> kit::SpinEdit& { return c.Outputs.SpinEditRstTim; };
    auto powerTime = [](app::MainWindowControls& c) -> kit::SpinEdit& { return c.Outputs.SpinEditVddTim; };
    // The 30 ms edits round down to whole units, so 500 becomes 16 x 30 = 480 and 2000 becomes 66
    // x 30 = 1980, with no log line. A log line comes only for text that is no number, which goes
    // to the lower bound, or for a value past the bounds. The bounds seen here are chip in
    // 300..1500, reset time at least 10, power time at most 2000 and run time at least 100.
    const Case cases[] = {
        {chipIn, "500", 16, "480", in},
        {chipIn, "300", 10, "300", in},
        {chipIn, "1500", 50, "1500", in},
        {chipIn, "abc", 10, "300", in, true},
        {chipIn, "100", 10, "300", in, true},
        {chipIn, "99999", 50, "1500", in, true},
        {chipOut, "2000", 66, "1980", out},
        {chipOut, "510", 17, "510", out},
        {resetTime, "10", 1, "10", off},
        {resetTime, "2000", 200, "2000", off},
        {resetTime, "5", 1, "10", off, true},
        {powerTime, "2000", 200, "2000", on},
        {powerTime, "3000", 200, "2000", on, true},
        {powerTime, "2560", 200, "2000", on, true},
        {powerTime, "99999999", 200, "2000", on, true},
        {runTime, "1999", 199, "1990", run},
        {runTime, "50", 10, "100", run, true},
    };
    for (const Case& c : cases) {
        FormWithPorts f;
        f.form->CollectConfig();  // the defaults settle first (500 ms is no whole number of 30 ms)
        EXPECT_EQ(f.form->Controls.Limits.SpinEditIn.text(), "480");
        // The defaults' own corrections happened in the first collection, so counting from here
        // keeps them out of this case's lines.
        const size_t before = f.Log().size();
        kit::SpinEdit& spin = c.spin(f.form->Controls);
        const std::string what = spin.name() + " " + c.typed;
        spin.setText(c.typed);
        f.form->CollectConfig();
        EXPECT_EQ(c.field(f.form->State.Config), c.expected) << what;
        EXPECT_EQ(spin.text(), c.shown) << what;
        // Only the lines added by this collection are kept.
        const std::vector<std::string> logged(f.Log().begin() + static_cast<std::ptrdiff_t>(before), f.Log().end());
        if (!c.logged) {
            EXPECT_TRUE(logged.empty()) << what;
        } else {
            ASSERT_EQ(logged.size(), 1u) << what;
            // The line quotes the typed text and the text it was corrected to.
            EXPECT_NE(logged[0].find(": \"" + c.typed + "\" corrected to " + c.shown + " ms"), std::string::npos)
                << logged[0];
        }
        f.form->CollectConfig();  // the next command sends the same, silently
        EXPECT_EQ(c.field(f.form->State.Config), c.expected) << what;
        // The edit now shows the corrected value, which is in bounds, so the repeat adds no line.
        EXPECT_EQ(f.Log().size(), before + logged.size()) << what;
    }
}

TEST(CollectConfig, FlagsFromTheChipAndOutputControls) {
    FormWithPorts f;
    auto& m = *f.form;
    m.CollectConfig();                            // start-up settings
    EXPECT_EQ(m.State.Config.ChipFlags, 0x01);    // 5.0 V
    EXPECT_EQ(m.State.Config.LinkFlags, 0x7C);    // SWD, big-endian serial numbers
    EXPECT_EQ(m.State.Config.OutputFlags, 0x00);  // power off, reset low
    EXPECT_EQ(m.State.Config.AutoDetect, 0x0F);
    EXPECT_EQ(m.State.Config.BlankFlags, 0);
    EXPECT_EQ(m.State.Config.BslBaudIndex, 0);
    EXPECT_EQ(m.State.Config.RopEnable, 0);
    EXPECT_EQ(m.State.Config.SerialWidth, 4);

    // ChipFlags is seeded with 0x83 to show which bits collection rebuilds and which it keeps.
    m.State.Config.ChipFlags = 0x83;
    m.Controls.Chip.RadioGpVolt.setItemIndex(0);
    m.Controls.Chip.CheckBoxOTP.setChecked(true);
    m.Controls.Chip.ChkBoxEnROP.setChecked(true);
    m.Controls.Chip.RadioGroupIF.setItemIndex(1);
    m.Controls.SerialNumbers.SNOrderChk.setChecked(false);
    m.Controls.Chip.ComBoxBDR.setItemIndex(2);
    m.Controls.Limits.ChkBoxAuto.setChecked(false);
    m.Controls.Outputs.ChkBoxVDD.setChecked(false);
    m.Controls.Outputs.RadioGrpRST.setItemIndex(2);
    m.Controls.Outputs.CheckBoxRun.setChecked(true);
    m.Controls.Chip.ChkBoxBlkEr.setChecked(true);
    m.Controls.Limits.ChkBoxRunSHT.setChecked(true);
    m.CollectConfig();
    EXPECT_EQ(m.State.Config.ChipFlags, 0x90);  // bits 0-1 cleared, OTP bit set, bit 7 kept
    EXPECT_EQ(m.State.Config.RopEnable, 1);
    // Both the interface item and the serial-number byte order feed LinkFlags.
    EXPECT_EQ(m.State.Config.LinkFlags, 0x5E);
    EXPECT_EQ(m.State.Config.BslBaudIndex, 2);
    // AutoDetect is 0x0F while automatic detection is checked and 0 otherwise.
    EXPECT_EQ(m.State.Config.AutoDetect, 0);
    EXPECT_EQ(m.State.Config.OutputFlags, 0xB6);
    EXPECT_EQ(m.State.Config.BlankFlags, 0x01);

    // With bit 1 seeded and item 1 chosen, bit 1 stays set. So this item only adds bit 0, where
    // item 0 cleared both bits.
    m.State.Config.ChipFlags = 0x02;
    m.Controls.Chip.RadioGpVolt.setItemIndex(1);
    m.Controls.Outputs.ChkBoxVDD.setChecked(true);
    m.Controls.Outputs.RadioGrpRST.setItemIndex(1);
    m.Controls.Outputs.CheckBoxRun.setChecked(false);
    m.Controls.Limits.ChkBoxRunSHT.setChecked(false);
    m.CollectConfig();
    EXPECT_EQ(m.State.Config.ChipFlags & 0x03, 0x03);  // 5.0 V sets bit 0 only
    EXPECT_EQ(m.State.Config.OutputFlags, 0x01);
}

TEST(CollectConfig, ProductionLimit) {
    FormWithPorts f;
    auto& m = *f.form;
    m.Controls.Limits.SpinEditNum.setValue(77);
    m.CollectConfig();
    // With the control box unchecked, the spin's 77 is ignored and the limit goes out as
    // 0xFFFFFFFF.
    EXPECT_EQ(m.State.Config.ProductionLimit, 0xFFFFFFFFu);
    EXPECT_EQ(m.State.Config.LimitOn, 0);

    m.Controls.Limits.CheckBoxCtrl.setChecked(true);
    EXPECT_TRUE(m.Controls.Limits.SpinEditNum.enabled());
    m.Controls.Limits.SpinEditNum.setValue(999999999);
    m.CollectConfig();
    EXPECT_EQ(m.State.Config.ProductionLimit, 999999999u);
    EXPECT_EQ(m.State.Config.LimitOn, 0x0F);

    // A limit of 0 makes collection uncheck and disable the box and send LimitOn 0, yet the limit
    // itself goes out as 0, not 0xFFFFFFFF.
    m.Controls.Limits.SpinEditNum.setValue(0);
    m.CollectConfig();
    EXPECT_FALSE(m.Controls.Limits.CheckBoxCtrl.checked());
    EXPECT_FALSE(m.Controls.Limits.SpinEditNum.enabled());
    EXPECT_EQ(m.State.Config.LimitOn, 0);
    EXPECT_EQ(m.State.Config.ProductionLimit, 0u);
}

// With serial numbers off, none of their texts is parsed, so bad text raises no error. The starts
// become 0, the address becomes 0xFFFFFFFF and the step becomes 1. Collection runs through Invoke
// because that is where a parse failure ends up as an "error" text.
TEST(CollectConfig, SerialNumbersOffIgnoreTheirTexts) {
    FormWithPorts f;
    auto& m = *f.form;
    m.Controls.SerialNumbers.SNEdit2.setText("not a number");
    m.Controls.SerialNumbers.AddrEdit.setText("zz");
    SetSerialStarts(m, {1, 2, 3, 4});
    m.Invoke([&] { m.CollectConfig(); });
    EXPECT_TRUE(f.ui.texts("error").empty());
    EXPECT_EQ(m.State.Config.SerialOn, 0);
    EXPECT_EQ(SerialStarts(m), (Starts{0, 0, 0, 0}));
    EXPECT_EQ(m.State.Config.SerialAddress, 0xFFFFFFFFu);
    EXPECT_EQ(m.State.Config.SerialStep, 1);
}

// A number that does not fit its field is refused, never cut to its low
// bits; one start (SNEdit2..4 empty) gives every channel SNEdit1's.
TEST(CollectConfig, SerialNumbersThatDoNotFitAreRefused) {
    // Hex may be written with "0x" or "$"; SNEdit1's "$10" is 16. A value past its range is
    // refused, and the message quotes the text as typed, leading space included, and gives the
    // range: decimal 0..65535 for the step, 0x00000000..0xFFFFFFFF for starts and the address. Cut
    // to their low bits, 0x10001 and 4294967297 would become 1, and 0x108001FF0 would become
    // 0x08001FF0.
    const struct {
        const char* edit;
        const char* text;
        const char* error;  // nullptr: taken
    } cases[] = {
        {"GainEdit", "0xFFFF", nullptr},
        {"GainEdit", "0x10001", "序列号增量 0x10001 is out of range (0..65535)."},
        {"GainEdit", "65536", "序列号增量 65536 is out of range (0..65535)."},
        {"GainEdit", "-1", "序列号增量 -1 is out of range (0..65535)."},
        {"SNEdit1", "4294967295", nullptr},
        {"SNEdit1", "4294967297", "序列号1初值 4294967297 is out of range (0x00000000..0xFFFFFFFF)."},
        {"SNEdit3", " -1", "序列号3初值  -1 is out of range (0x00000000..0xFFFFFFFF)."},
        {"AddrEdit", "0x108001FF0", "序列号地址 0x108001FF0 is out of range (0x00000000..0xFFFFFFFF)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.text);
        FormWithPorts f;
        auto& m = *f.form;
        m.Controls.SerialNumbers.CheckBoxSN.setChecked(true);
        SetSerialStarts(m, {1, 2, 3, 4});
        m.Controls.SerialNumbers.GainEdit.setText("1");
        m.Controls.SerialNumbers.SNEdit1.setText("$10");
        m.Controls.SerialNumbers.SNEdit2.setText("0x20");
        m.Controls.SerialNumbers.SNEdit3.setText("0x30");
        m.Controls.SerialNumbers.SNEdit4.setText("0xC0000000");
        m.Controls.SerialNumbers.AddrEdit.setText("0x08001FF0");
        const std::string edit = c.edit;
        // Any name other than the first three selects SNEdit3.
        kit::Edit& typed = edit == "GainEdit"   ? m.Controls.SerialNumbers.GainEdit
                           : edit == "AddrEdit" ? m.Controls.SerialNumbers.AddrEdit
                           : edit == "SNEdit1"  ? m.Controls.SerialNumbers.SNEdit1
                                                : m.Controls.SerialNumbers.SNEdit3;
        typed.setText(c.text);
        m.Invoke([&] { m.CollectConfig(); });
        if (c.error) {
            EXPECT_EQ(f.ui.texts("error"), std::vector<std::string>{c.error});
            continue;
        }
        EXPECT_TRUE(f.ui.texts("error").empty());
        // In the accepted cases the step is 0xFFFF only where GainEdit was typed, and SNEdit1
        // otherwise keeps 16 from "$10".
        EXPECT_EQ(m.State.Config.SerialStep, edit == "GainEdit" ? 0xFFFF : 1);
        EXPECT_EQ(SerialStarts(m), (Starts{edit == "SNEdit1" ? 0xFFFFFFFF : 16u, 0x20, 0x30, 0xC0000000}));
    }
    // One start: the other edits empty.
    FormWithPorts f;
    auto& m = *f.form;
    m.Controls.SerialNumbers.CheckBoxSN.setChecked(true);
    // Empty SNEdit2..4 mean one start for every channel, and SerialFirst takes that start too.
    m.Controls.SerialNumbers.SNEdit1.setText("0x1000");
    for (kit::Edit* e :
         {&m.Controls.SerialNumbers.SNEdit2, &m.Controls.SerialNumbers.SNEdit3, &m.Controls.SerialNumbers.SNEdit4})
        e->setText("");
    m.Invoke([&] { m.CollectConfig(); });
    EXPECT_TRUE(f.ui.texts("error").empty());
    EXPECT_EQ(SerialStarts(m), (Starts{0x1000, 0x1000, 0x1000, 0x1000}));
    EXPECT_EQ(m.State.Config.SerialFirst, 0x1000u);
}

// CollectConfig goes through its settings in a fixed order and stops at the first text that fails.
// Here the step and starts 1 and 2 are already set when "13z" fails. Starts 3 and 4 keep 9, and
// the later address, protection and file-range steps are never reached.
TEST(CollectConfig, ConversionErrorStopsAtItsStep) {
    {
        FormWithPorts f;
        auto& m = *f.form;
        m.Controls.SerialNumbers.CheckBoxSN.setChecked(true);
        SetSerialStarts(m, {9, 9, 9, 9});
        m.State.Config.SerialAddress = 0x1234;
        m.State.Image.FlashStart = 0x100;
        m.State.Image.FileStart = 0x5;
        m.Controls.Chip.ChkBoxEnROP.setChecked(true);
        m.Controls.SerialNumbers.GainEdit.setText("0x02");
        m.Controls.SerialNumbers.SNEdit1.setText("11");
        m.Controls.SerialNumbers.SNEdit2.setText("12");
        m.Controls.SerialNumbers.SNEdit3.setText("13z");
        m.Invoke([&] { m.CollectConfig(); });
        EXPECT_EQ(f.ui.texts("error"), (std::vector<std::string>{"'13z' is not a valid integer value."}));
        EXPECT_EQ(m.State.Config.SerialStep, 2);
        EXPECT_EQ(SerialStarts(m), (Starts{11, 12, 9, 9}));
        EXPECT_EQ(m.State.Config.SerialAddress, 0x1234u);
        EXPECT_EQ(m.State.Config.ProtectByte, 0);  // step 20 not reached
        EXPECT_EQ(m.State.Image.FileStart, 0x5u);
    }
    {
        // Automatic detection and SerialOn come before the step, so they change. The empty step
        // text fails, so the step keeps 7, and the address, a later step, keeps its earlier value.
        FormWithPorts f;
        auto& m = *f.form;
        m.Controls.Limits.ChkBoxAuto.setChecked(false);
        m.Controls.SerialNumbers.CheckBoxSN.setChecked(true);
        m.State.Config.SerialStep = 7;
        m.Controls.SerialNumbers.GainEdit.setText("");
        m.Invoke([&] { m.CollectConfig(); });
        EXPECT_EQ(f.ui.texts("error"), (std::vector<std::string>{"'' is not a valid integer value."}));
        EXPECT_EQ(m.State.Config.AutoDetect, 0);
        EXPECT_EQ(m.State.Config.SerialOn, 0x0F);
        EXPECT_EQ(m.State.Config.SerialStep, 7);
        EXPECT_EQ(m.State.Config.SerialAddress, 0x08001FF0u);
    }
}

// The chip code decides the protect byte. A checked box gives 0x10 for 0x00 and 0x04 for 0x40. An
// unchecked box clears the byte for 0x20 but leaves 0x33 for 0x42. For 0x30 the byte is kept
// whatever the box says. ChipFlags bit 0x10 is rebuilt as well: it is set only for 0x30 at 0x81
// and for 0x40 with the box checked.
TEST(CollectConfig, ProtectionByChipFamily) {
    struct Case {
        const char* what;
        uint8_t chipCode;
        bool enRop;
        uint8_t protectBefore;
        uint8_t protectAfter;
        uint8_t chipFlagsBefore;
        uint8_t chipFlagsAfter;  // with the 5.0 V bit of the start-up setting
    };
    const Case cases[] = {
        {"F00x, protected", 0x00, true, 0x00, 0x10, 0x00, 0x01},
        {"F030, not protected", 0x20, false, 0x10, 0x00, 0x10, 0x01},
        {"F46x level 0", 0x30, false, 0x80, 0x80, 0x10, 0x01},
        {"F46x level 1", 0x30, false, 0x81, 0x81, 0x00, 0x11},
        {"L17x protected", 0x40, true, 0x00, 0x04, 0x00, 0x11},
        {"L19x not protected", 0x42, false, 0x33, 0x33, 0x10, 0x01},
    };
    for (const Case& c : cases) {
        FormWithPorts f;
        auto& m = *f.form;
        m.State.Config.ChipCode = c.chipCode;
        m.State.Config.ProtectByte = c.protectBefore;
        m.State.Config.ChipFlags = c.chipFlagsBefore;
        m.Controls.Chip.ChkBoxEnROP.setChecked(c.enRop);
        m.CollectConfig();
        EXPECT_EQ(m.State.Config.ProtectByte, c.protectAfter) << c.what;
        EXPECT_EQ(m.State.Config.ChipFlags, c.chipFlagsAfter) << c.what;
    }
}

// The option buffer is filled with 0x5A first, so a byte still 0x5A was left alone. Level 0 leaves
// every index checked. Level 1 writes bytes 0..3 and sets 16..27 to 0xFF. Level 2 writes bytes
// 4..7, sets 16..27 to 0x00 and 28..39 to 0xFF, and leaves 0 and 40. Level 3 matches level 2 at
// the indices it checks.
TEST(CollectConfig, HC32F46xLevelsWriteTheirOptionBytes) {
    struct Case {
        uint8_t level;
        std::vector<std::pair<int, uint8_t>> bytes;  // option byte index, value
    };
    const Case cases[] = {
        {0, {{0, 0x5A}, {4, 0x5A}, {16, 0x5A}, {28, 0x5A}}},
        {1, {{0, 0x93}, {1, 0x98}, {2, 0x55}, {3, 0xDC}, {4, 0x5A}, {16, 0xFF}, {27, 0xFF}, {28, 0x5A}}},
        {2,
         {{0, 0x5A},
          {4, 0xBD},
          {5, 0x99},
          {6, 0x29},
          {7, 0xB7},
          {16, 0x00},
          {27, 0x00},
          {28, 0xFF},
          {39, 0xFF},
          {40, 0x5A}}},
        {3, {{4, 0xBD}, {16, 0x00}, {39, 0xFF}, {40, 0x5A}}},
    };
    for (const Case& c : cases) {
        FormWithPorts f;
        auto& m = *f.form;
        std::fill(m.State.Buffers.Option.begin(), m.State.Buffers.Option.end(), 0x5A);
        m.State.Config.ChipCode = 0x30;
        m.State.Config.ProtectByte = c.level;
        m.CollectConfig();
        for (const auto& [index, value] : c.bytes)
            EXPECT_EQ(m.State.Buffers.Option[index], value) << "level " << int(c.level) << " byte " << index;
    }
}

// The file range is copied from the flash range, so 0..0x7FFFF gives FileStart 0 and FileEnd
// 0x7FFFF.
TEST(CollectConfig, FileRangeFollowsTheFlashRange) {
    FormWithPorts f;
    f.form->State.Image.FlashStart = 0x0;
    f.form->State.Image.FlashEnd = 0x7FFFF;
    f.form->CollectConfig();
    EXPECT_EQ(f.form->State.Image.FileStart, 0x0u);
    EXPECT_EQ(f.form->State.Image.FileEnd, 0x7FFFFu);
}

// Byte 0 plus the odd bytes 1, 3, ..., 15 make nine bytes. All 0xFF, they sum to 9 x 255 = 2295 =
// 0x08F7, and the inverse is 0x08F7 XOR 0xFFFF = 0xF708.
TEST(UpdateOptionSum, SumsByteZeroAndTheOddBytesUpTo15) {
    FormWithPorts f;
    auto& m = *f.form;
    std::fill(m.State.Buffers.Option.begin(), m.State.Buffers.Option.end(), 0xFF);
    m.UpdateOptionSum();
    EXPECT_EQ(m.State.Config.OptionSum, 0x08F7);
    EXPECT_EQ(m.State.Config.OptionSumInv, 0xF708);
    for (size_t i = 0; i < m.State.Buffers.Option.size(); ++i)
        m.State.Buffers.Option[i] = static_cast<uint8_t>(i + 0x10);
    m.UpdateOptionSum();
    // 0x10 + 0x11 + 0x13 + ... + 0x1F
    EXPECT_EQ(m.State.Config.OptionSum, 0x10 + 8 * 0x10 + 64);
    EXPECT_EQ(m.State.Config.OptionSumInv, (0x10 + 8 * 0x10 + 64) ^ 0xFFFF);
}

// These handlers act as soon as a control changes, without a collection. The serial-number and
// limit boxes set SerialOn and LimitOn to 0x0F or 0 at once. Unchecking serial numbers also
// unchecks and disables ChkBoxPCSN, so it cannot stay on alone. Interface item 1 shows the baud
// label and list, and item 0 hides them.
TEST(SettingsHandlers, EnableAndShowTheDependentControls) {
    FormWithPorts f;
    auto& m = *f.form;
    m.Controls.Limits.ChkBoxAuto.setChecked(false);
    EXPECT_FALSE(m.Controls.Limits.SpinEditIn.enabled());
    EXPECT_FALSE(m.Controls.Limits.SpinEditOut.enabled());
    m.Controls.Limits.ChkBoxAuto.setChecked(true);
    EXPECT_TRUE(m.Controls.Limits.SpinEditIn.enabled());

    m.Controls.SerialNumbers.CheckBoxSN.setChecked(true);
    for (kit::Control* c :
         std::vector<kit::Control*>{&m.Controls.SerialNumbers.AddrEdit, &m.Controls.SerialNumbers.SNEdit1,
                                    &m.Controls.SerialNumbers.SNEdit4, &m.Controls.SerialNumbers.GainEdit,
                                    &m.Controls.SerialNumbers.SNOrderChk, &m.Controls.SerialNumbers.ChkBoxPCSN})
        EXPECT_TRUE(c->enabled()) << c->name();
    EXPECT_EQ(m.State.Config.SerialOn, 0x0F);
    m.Controls.SerialNumbers.ChkBoxPCSN.setChecked(true);
    m.Controls.SerialNumbers.CheckBoxSN.setChecked(false);
    EXPECT_FALSE(m.Controls.SerialNumbers.ChkBoxPCSN.checked());
    EXPECT_FALSE(m.Controls.SerialNumbers.ChkBoxPCSN.enabled());
    EXPECT_FALSE(m.Controls.SerialNumbers.SNEdit2.enabled());
    EXPECT_EQ(m.State.Config.SerialOn, 0);

    m.Controls.Limits.CheckBoxCtrl.setChecked(true);
    EXPECT_TRUE(m.Controls.Limits.SpinEditNum.enabled());
    EXPECT_EQ(m.State.Config.LimitOn, 0x0F);
    m.Controls.Limits.CheckBoxCtrl.setChecked(false);
    EXPECT_FALSE(m.Controls.Limits.SpinEditNum.enabled());
    EXPECT_EQ(m.State.Config.LimitOn, 0);

    m.Controls.Chip.RadioGroupIF.setItemIndex(1);
    EXPECT_TRUE(m.Controls.Chip.LabelBDR.visible());
    EXPECT_TRUE(m.Controls.Chip.ComBoxBDR.visible());
    m.Controls.Chip.RadioGroupIF.setItemIndex(0);
    EXPECT_FALSE(m.Controls.Chip.LabelBDR.visible());
    EXPECT_FALSE(m.Controls.Chip.ComBoxBDR.visible());
}

// The decimal box rewrites only the four start edits, not the step or the address; 1073741824 and
// 3221225472 are 0x40000000 and 0xC0000000. Switching back writes "0x" and eight upper-case hex
// digits whatever prefix was typed, so "$abcdef12" becomes "0xABCDEF12".
TEST(SettingsHandlers, DecimalDisplayRewritesTheFourStartValues) {
    FormWithPorts f;
    auto& m = *f.form;
    m.Controls.SerialNumbers.GainEdit.setText("0x01");
    m.Controls.SerialNumbers.ChkBoxSNDP.setChecked(true);
    EXPECT_EQ(m.Controls.SerialNumbers.SNEdit1.text(), "0");
    EXPECT_EQ(m.Controls.SerialNumbers.SNEdit2.text(), "1073741824");
    EXPECT_EQ(m.Controls.SerialNumbers.SNEdit4.text(), "3221225472");
    EXPECT_EQ(m.Controls.SerialNumbers.GainEdit.text(), "0x01");
    EXPECT_EQ(m.Controls.SerialNumbers.AddrEdit.text(), "0x08001FF0");
    m.Controls.SerialNumbers.SNEdit3.setText("$abcdef12");
    m.Controls.SerialNumbers.ChkBoxSNDP.setChecked(false);
    EXPECT_EQ(m.Controls.SerialNumbers.SNEdit1.text(), "0x00000000");
    EXPECT_EQ(m.Controls.SerialNumbers.SNEdit3.text(), "0xABCDEF12");
    EXPECT_EQ(m.Controls.SerialNumbers.SNEdit4.text(), "0xC0000000");
}

}  // namespace
