// The configuration block the app builds, read back by the simulated unit's
// own parser: both sides must agree on every field a unit acts on.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "app/MainForm.h"
#include "kit/Gbk.h"
#include "sim/ConfigDownload.h"
#include "support/FixedClock.h"
#include "support/MemoryPort.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

using namespace testing_support;

struct Case {
    const char* what;
    std::function<void(app::MainForm&)> set;
};

void everyFieldDistinct(app::MainForm& m) {
    app::ConfigState& c = m.Config;
    c.ChipCode = 0x42;
    c.TypeIndex = 0x85;
    c.BslBaudIndex = 3;
    c.AutoDetect = 0x0F;
    c.SpareWordA = 0xA55A;
    c.SpareWordB = 0x1234;
    c.LinkFlags = 0x7E;
    c.ChipFlags = 0x99;
    c.OutputFlags = 0xB6;
    c.ChipMarker = 0x42;
    c.BlankFlags = 0x01;
    c.MemClassFlags = 0xA0;
    c.PowerOnDelay = 200;
    c.PowerOffDelay = 7;
    c.ChipInDelay = 0x0110;
    c.ChipOutDelay = 0x0242;
    c.ChipVariant = 4;
    c.ProtectByte = 0x83;
    c.RunTime = 0x00C8;
    c.SerialOn = 0x0F;
    c.SerialWidth = 4;
    c.SerialStep = 0x0102;
    c.SerialAddress = 0x08001FF0;
    c.SerialStart = {0x11111111, 0x22222222, 0x33333333, 0xFFFFFFFE};
    c.LimitOn = 0x0F;
    c.ProductionLimit = 999999999;
    image::ImageState& im = m.Image;
    im.FlashSizeKB = 4096;
    im.DataSize = 0x0210;
    im.DataStart = 0x08A5C3E1;
    im.FlashStart = 0x08000000;
    im.FlashCrc = 0x29B1;
    im.FlashSum = 0xBEEF;
    im.DataCrc = 0x1357;
    im.DataSum = 0x2468;
    for (size_t i = 0; i < m.Buffers.Option.size(); ++i) m.Buffers.Option[i] = static_cast<uint8_t>(0xC0 + 7 * i);
    m.UpdateOptionSum();
    m.MCUNameEdit.setText("HC32F460KETA-LQFP64");  // longer than its field
    m.ProductEdit.setText("产品固件 " + std::string(60, 'x'));
}

TEST(ConfigBlockCross, TheUnitReadsWhatTheAppWrote) {
    const Case cases[] = {
        {"start-up state, empty texts", [](app::MainForm&) {}},
        {"every field distinct", everyFieldDistinct},
        {"Chinese texts that fit", [](app::MainForm& m) {
             m.MCUNameEdit.setText("HC32L110B4PA");
             m.ProductEdit.setText("固件.s19");
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ScriptedUi ui;
        kit::EventQueue events;
        FixedClock clock;
        app::MainForm form(app::MainFormEnv{ui, events, clock, dir.folder(),
                                            [](int) { return std::make_unique<MemoryPort>(); }, dir.folder() + "none*"});
        c.set(form);
        const app::ConfigState& s = form.Config;
        const image::ImageState& im = form.Image;
        for (int channel = 1; channel <= 4; ++channel) {
            SCOPED_TRACE(std::string(c.what) + ", channel " + std::to_string(channel));
            std::array<uint8_t, app::kConfigBlockSize> block{};
            form.BuildConfigBlock(channel, block);  // real random filler
            ASSERT_EQ(sim::CheckConfigBlock(block.data()), sim::BlockCheck::Ok);

            const sim::ConfigBlock u = sim::ParseConfigBlock(block.data());
            const sim::ChipHeader& h = u.Header;
            EXPECT_EQ(h.BslBaudIndex, s.BslBaudIndex);
            EXPECT_EQ(h.DeviceTag, s.DeviceTag);
            EXPECT_EQ(h.ChipCode, s.ChipCode);
            EXPECT_EQ(h.TypeIndex, s.TypeIndex);
            EXPECT_EQ(h.AutoDetect, s.AutoDetect);
            EXPECT_EQ(h.FlashBytes, uint32_t{im.FlashSizeKB} * 1024);
            EXPECT_EQ(h.FlashSizeKB, im.FlashSizeKB);
            EXPECT_EQ(h.SpareWordA, s.SpareWordA);
            EXPECT_EQ(h.SpareWordB, s.SpareWordB);
            EXPECT_EQ(h.DataSize, im.DataSize);
            EXPECT_EQ(h.DataStartLow, im.DataStart & 0xFFFF);
            EXPECT_EQ(h.LinkFlags, s.LinkFlags);
            EXPECT_EQ(h.ChipFlags, s.ChipFlags);
            EXPECT_EQ(h.OutputFlags, s.OutputFlags);
            EXPECT_EQ(h.ChipMarker, s.ChipMarker);
            EXPECT_EQ(h.BlankFlags, s.BlankFlags);
            EXPECT_EQ(h.MemClassFlags, s.MemClassFlags);
            EXPECT_EQ(h.FlashStart, im.FlashStart);
            EXPECT_EQ(h.PowerOnDelay, s.PowerOnDelay);
            EXPECT_EQ(h.PowerOffDelay, s.PowerOffDelay);
            EXPECT_EQ(h.ChipInDelay, s.ChipInDelay);
            EXPECT_EQ(h.ChipOutDelay, s.ChipOutDelay);
            EXPECT_EQ(h.FlashCrc, im.FlashCrc);
            EXPECT_EQ(h.FlashSum, im.FlashSum);
            EXPECT_EQ(h.DataCrc, im.DataCrc);
            EXPECT_EQ(h.DataSum, im.DataSum);
            EXPECT_EQ(h.OptionSumInv, s.OptionSumInv);
            EXPECT_EQ(h.OptionSum, s.OptionSum);
            EXPECT_EQ(h.ChipVariant, s.ChipVariant);
            EXPECT_EQ(h.ProtectByte, s.ProtectByte);
            EXPECT_EQ(h.RunTime, s.RunTime);

            EXPECT_EQ(u.SerialOn, s.SerialOn);
            EXPECT_EQ(u.SerialWidth, s.SerialWidth);
            EXPECT_EQ(u.SerialStep, s.SerialStep);
            EXPECT_EQ(u.SerialAddress, s.SerialAddress);
            EXPECT_EQ(u.SerialStart, s.SerialStart[channel - 1]);
            EXPECT_EQ(u.FlashSum, im.FlashSum);
            EXPECT_EQ(u.LimitOn, s.LimitOn);
            EXPECT_EQ(u.ProductionLimit, s.ProductionLimit);
            EXPECT_TRUE(std::equal(u.OptionBytes.begin(), u.OptionBytes.end(), form.Buffers.Option.begin()));

            // Texts: GBK, cut to their field, "?" when empty.
            const auto field = [](const std::string& utf8, size_t width) {
                const std::string gbk = kit::Utf8ToGbk(utf8);
                return gbk.empty() ? std::string("?") : gbk.substr(0, width);
            };
            EXPECT_EQ(u.ChipName, field(form.MCUNameEdit.text(), 16));
            EXPECT_EQ(u.ProductText, field(form.ProductEdit.text(), 48));
        }
    }
}

}  // namespace
