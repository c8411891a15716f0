// The window's settings as a loaded project shows them.
#include <gtest/gtest.h>

#include "FormWithPorts.h"
#include "image/ProjectFile.h"

namespace {

using testing_support::FormWithPorts;

// Sets every configuration field the display reads, then checks each control it fills.
TEST(ProjectSettings, EveryRowOfTheDisplay) {
    FormWithPorts f;
    auto& m = *f.form;
    auto& c = m.State.Config;
    c.SerialOn = 0x0F;
    c.SerialStep = 65535;
    c.LinkFlags = 0x20 | 0x02;
    c.ChipFlags = 0x10 | 0x01;
    c.BlankFlags = 0x01;
    c.AutoDetect = 0x0F;
    // The test expects the delays to be shown scaled: ChipInDelay 3 and ChipOutDelay 4 as 90 and
    // 120, PowerOnDelay 5 and PowerOffDelay 6 as 50 and 60, and RunTime 700 as 7000.
    c.ChipInDelay = 3;
    c.ChipOutDelay = 4;
    c.PowerOnDelay = 5;
    c.PowerOffDelay = 6;
    c.RunTime = 700;
    c.OutputFlags = 0x80 | 0x04 | 0x02;
    c.BslBaudIndex = 2;
    c.LimitOn = 0x0F;
    c.ProductionLimit = 1234;
    c.SerialAddress = 0x0800ABCD;
    // Decimal display applies only to the serial starts; the serial address still shows as
    // lowercase hexadecimal.
    m.SerialDisplayFlags = image::kSerialDisplayDecimal;
    m.Channel(protocol::ChannelNumber(1)).SerialStart = 0x80000000;
    m.Channel(protocol::ChannelNumber(2)).SerialStart = 0xFFFFFFFF;
    m.Channel(protocol::ChannelNumber(3)).SerialStart = 0;
    m.Channel(protocol::ChannelNumber(4)).SerialStart = 0x80000001;
    m.ShowProjectSettings();

    EXPECT_TRUE(m.Controls.SerialNumbers.CheckBoxSN.checked());
    EXPECT_EQ(m.Controls.SerialNumbers.GainEdit.text(), "65535");
    EXPECT_TRUE(m.Controls.SerialNumbers.ChkBoxSNDP.checked());
    EXPECT_TRUE(m.Controls.SerialNumbers.SNOrderChk.checked());
    EXPECT_EQ(m.Controls.Chip.RadioGpVolt.itemIndex(), 1);
    EXPECT_TRUE(m.Controls.Chip.CheckBoxOTP.checked());
    EXPECT_TRUE(m.Controls.Chip.ChkBoxBlkEr.checked());
    EXPECT_EQ(m.Controls.Chip.RadioGroupIF.itemIndex(), 1);
    EXPECT_TRUE(m.Controls.Limits.ChkBoxAuto.checked());
    EXPECT_EQ(m.Controls.Limits.SpinEditIn.text(), "90");
    EXPECT_EQ(m.Controls.Limits.SpinEditOut.text(), "120");
    EXPECT_EQ(m.Controls.Outputs.SpinEditVddTim.text(), "50");
    EXPECT_EQ(m.Controls.Outputs.SpinEditRstTim.text(), "60");
    EXPECT_EQ(m.Controls.Limits.SpinEditRTM.text(), "7000");
    EXPECT_TRUE(m.Controls.Outputs.ChkBoxVDD.checked());
    EXPECT_EQ(m.Controls.Outputs.RadioGrpRST.itemIndex(), 2);
    EXPECT_TRUE(m.Controls.Outputs.CheckBoxRun.checked());
    EXPECT_TRUE(m.Controls.Limits.ChkBoxRunSHT.checked());
    // ComBoxBDR takes BslBaudIndex unchanged as its item index.
    EXPECT_EQ(m.Controls.Chip.ComBoxBDR.itemIndex(), 2);
    EXPECT_TRUE(m.Controls.Limits.CheckBoxCtrl.checked());
    EXPECT_EQ(m.Controls.Limits.SpinEditNum.text(), "1234");
    // Serial starts with bit 31 set show as unsigned numbers.
    EXPECT_EQ(m.Controls.SerialNumbers.SNEdit1.text(), "2147483648");
    // The 0xFFFFFFFF start shows as 4294967295, not as a negative number.
    EXPECT_EQ(m.Controls.SerialNumbers.SNEdit2.text(), "4294967295");
    EXPECT_EQ(m.Controls.SerialNumbers.SNEdit3.text(), "0");
    EXPECT_EQ(m.Controls.SerialNumbers.SNEdit4.text(), "2147483649");
    EXPECT_EQ(m.Controls.SerialNumbers.AddrEdit.text(), "0x0800abcd");
}

TEST(ProjectSettings, SerialsOffLimitsAndHexDisplay) {
    struct Case {
        uint8_t limitOn;
        uint32_t limit;
        bool boxTicked;
        const char* count;
    };
    // In these cases the tick follows the limit, not LimitOn. A limit of 0 or 0xFFFFFFFF leaves
    // the box clear and shows 0, even with LimitOn 0x0F, while a limit of 20 ticks it even with
    // LimitOn 0.
    for (const Case& k : {Case{0x0F, 0xFFFFFFFF, false, "0"}, Case{0x0F, 0, false, "0"}, Case{0x00, 20, true, "20"},
                          Case{0x00, 0xFFFFFFFF, false, "0"}}) {
        SCOPED_TRACE(k.limit);
        FormWithPorts f;
        auto& m = *f.form;
        m.State.Config.SerialOn = 0;
        m.State.Config.OutputFlags = 0x30;
        m.State.Config.LimitOn = k.limitOn;
        m.State.Config.ProductionLimit = k.limit;
        // Flags 0 give hexadecimal: eight lowercase digits after 0x.
        m.SerialDisplayFlags = 0;
        m.Channel(protocol::ChannelNumber(1)).SerialStart = 0x12345678;
        m.Channel(protocol::ChannelNumber(2)).SerialStart = 0x8000ABCD;
        m.ShowProjectSettings();
        EXPECT_EQ(m.Controls.Limits.CheckBoxCtrl.checked(), k.boxTicked);
        EXPECT_EQ(m.Controls.Limits.SpinEditNum.text(), k.count);
        EXPECT_FALSE(m.Controls.SerialNumbers.CheckBoxSN.checked());
        // OutputFlags 0x30 leaves the VDD box clear.
        EXPECT_FALSE(m.Controls.Outputs.ChkBoxVDD.checked());
        EXPECT_EQ(m.Controls.SerialNumbers.SNEdit1.text(), "0x00000000");
        EXPECT_EQ(m.Controls.SerialNumbers.AddrEdit.text(), "0x0000fff0");
        EXPECT_EQ(m.Controls.SerialNumbers.SNEdit2.text(), "0x8000abcd");
    }
}

// Writing a loaded project's settings into the boxes runs each box's
// handler, as the operator's click would: the controls that depend on a box
// follow it, and the handlers' part of the configuration with them.
TEST(ProjectSettings, WritingTheBoxesBackRunsTheirHandlers) {
    FormWithPorts f;
    auto& m = *f.form;
    // Running off, on, then off checks that each handler both enables and disables its controls.
    // It also checks that a box ticked while serials are on is cleared when they go off.
    for (const bool on : {false, true, false}) {
        SCOPED_TRACE(on);
        // ChkBoxPCSN is ticked by hand only on the pass that turns serials on, so its clearing on
        // the last pass must come from the handler.
        if (on) m.Controls.SerialNumbers.ChkBoxPCSN.setChecked(true);
        auto& c = m.State.Config;
        c.SerialOn = on ? 0x0F : 0;
        c.AutoDetect = on ? 0x0F : 0;
        c.LinkFlags = on ? 0x02 : 0;  // the boot loader
        c.LimitOn = on ? 0x0F : 0;
        c.ProductionLimit = on ? 20 : 0xFFFFFFFF;
        m.ShowProjectSettings();

        // CheckBoxSNClick: the serial-number controls, and unchecking ChkBoxPCSN
        for (kit::Control* dependent :
             std::vector<kit::Control*>{&m.Controls.SerialNumbers.AddrEdit, &m.Controls.SerialNumbers.GainEdit,
                                        &m.Controls.SerialNumbers.SNOrderChk, &m.Controls.SerialNumbers.ChkBoxPCSN,
                                        &m.Controls.SerialNumbers.SNEdit2})
            EXPECT_EQ(dependent->enabled(), on) << dependent->name();
        EXPECT_EQ(m.Controls.SerialNumbers.ChkBoxPCSN.checked(), on);
        // The handler writes SerialOn back from the box, and the value matches what the display
        // started from.
        EXPECT_EQ(c.SerialOn, on ? 0x0F : 0);
        // ChkBoxAutoClick
        EXPECT_EQ(m.Controls.Limits.SpinEditIn.enabled(), on);
        EXPECT_EQ(m.Controls.Limits.SpinEditOut.enabled(), on);
        // RadioGroupIFClick
        EXPECT_EQ(m.Controls.Chip.LabelBDR.visible(), on);
        EXPECT_EQ(m.Controls.Chip.ComBoxBDR.visible(), on);
        // CheckBoxCtrlClick
        EXPECT_EQ(m.Controls.Limits.SpinEditNum.enabled(), on);
        // The limit box's handler sets LimitOn from the tick. Here the tick follows the limit of
        // 20 or 0xFFFFFFFF, as in the cases above.
        EXPECT_EQ(c.LimitOn, on ? 0x0F : 0);
    }
}

}  // namespace
