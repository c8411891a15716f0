// The configuration block the app builds, read back by the simulated unit's
// own parser: both sides must agree on every field a unit acts on.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "kit/Gbk.h"
#include "protocol/ConfigRecords.h"
#include "sim/ConfigDownload.h"
#include "support/RecordFixture.h"

namespace {

using testing_support::RecordFixture;

// what labels the case in SCOPED_TRACE; set changes a fresh fixture before the block is built.
struct Case {
    const char* what;
    std::function<void(RecordFixture&)> set;
};

TEST(ConfigBlockCross, TheUnitReadsWhatTheAppWrote) {
    const Case cases[] = {
        {"start-up state, empty texts", [](RecordFixture&) {}},
        {"every field distinct, texts longer than their fields",
         [](RecordFixture& f) {
             // Distinct values make a field read from its neighbour's place show as a mismatch.
             f = testing_support::EveryFieldDistinct();
             // Channel 4's start is near the 32-bit limit, so a narrowed field would lose its top
             // bits.
             f.SerialStart[3] = 0xFFFFFFFE;
             // Both texts are longer than their fields, 16 and 48 bytes, so the cut is tested.
             f.Texts = {"HC32F460KETA-LQFP64", "产品固件 " + std::string(60, 'x')};
         }},
        {"Chinese texts that fit",
         [](RecordFixture& f) {
             // Chinese characters take 2 bytes each in GBK; these still fit their fields.
             f.Texts = {"HC32L110B4PA", "固件.s19"};
         }},
    };
    // Real random filler: the parser must find every field whatever the filler bytes hold.
    const protocol::RandomByteSource random = protocol::MakeRandomByteSource();  // real filler
    for (const Case& c : cases) {
        // A fresh fixture per case, so no case inherits another's changes.
        RecordFixture f;
        c.set(f);
        const protocol::ConfigState& s = f.Config;
        const image::ImageState& im = f.Image;
        for (int channel = 1; channel <= 4; ++channel) {
            SCOPED_TRACE(std::string(c.what) + ", channel " + std::to_string(channel));
            std::array<uint8_t, protocol::kConfigBlockSize> block{};
            // Only the serial start changes from channel to channel; every other field comes from
            // the same source.
            protocol::BuildConfigBlock(f.Source(), f.SerialStart[channel - 1], random, block);
            // The block must pass the unit's own check before its fields mean anything.
            ASSERT_EQ(sim::CheckConfigBlock(block.data()), sim::BlockCheck::Ok);

            const sim::ConfigBlock u = sim::ParseConfigBlock(block.data());
            const sim::ChipHeader& h = u.Header;
            EXPECT_EQ(h.BslBaudIndex, s.BslBaudIndex);
            EXPECT_EQ(h.DeviceTag, s.DeviceTag);
            EXPECT_EQ(h.ChipCode, s.ChipCode);
            EXPECT_EQ(h.TypeIndex, s.TypeIndex);
            EXPECT_EQ(h.AutoDetect, s.AutoDetect);
            // The unit gets the size in bytes as well: 64 KB gives 65536.
            EXPECT_EQ(h.FlashBytes, uint32_t{im.FlashSizeKB} * 1024);
            EXPECT_EQ(h.FlashSizeKB, im.FlashSizeKB);
            EXPECT_EQ(h.SpareWordA, s.SpareWordA);
            EXPECT_EQ(h.SpareWordB, s.SpareWordB);
            EXPECT_EQ(h.DataSize, im.DataSize);
            // Only the low 16 bits of DataStart travel: 0x00010200 gives 0x0200.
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
            EXPECT_EQ(u.SerialStart, f.SerialStart[channel - 1]);
            EXPECT_EQ(u.FlashSum, im.FlashSum);
            EXPECT_EQ(u.LimitOn, s.LimitOn);
            EXPECT_EQ(u.ProductionLimit, s.ProductionLimit);
            // Compared over the parsed option bytes' length, from the start of the fixture's
            // option buffer.
            EXPECT_TRUE(std::equal(u.OptionBytes.begin(), u.OptionBytes.end(), f.Buffers.Option.begin()));

            // Texts: GBK, cut to their field, "?" when empty.
            const auto field = [](const std::string& utf8, size_t width) {
                const std::string gbk = kit::Utf8ToGbk(utf8);
                // Cut by bytes after conversion to GBK; an empty text becomes "?".
                return gbk.empty() ? std::string("?") : gbk.substr(0, width);
            };
            EXPECT_EQ(u.ChipName, field(f.Texts.ChipName, 16));
            EXPECT_EQ(u.ProductText, field(f.Texts.ProductText, 48));
        }
    }
}

}  // namespace
