// Choosing a chip: what a commit holds and the values a choice derives for
// the configuration state, the image state and the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chips/Catalogue.h"
#include "chips/ChipSelection.h"
#include "chips/ChipSettings.h"

namespace {

using chips::RamCode;

// Commits name in the series as the selection form's OK does, then derives
// the rest.
chips::SelectionOutcome Choose(const std::string& name, size_t series) {
    // A failed commit is reported by the EXPECT, then derived from an empty ChipCommit so the test
    // carries on instead of throwing.
    auto commit = chips::CommitTypedChoice(name, series);
    EXPECT_TRUE(commit.has_value());
    return chips::DeriveSelection(commit.value_or(chips::ChipCommit{}));
}

// Across the listed rows: HC32F002 names get type index 0x80 or higher and ChipFlags 0x80. Series
// 0 and L110 names get baud 1 and SpareWordB 0. The F17/F19/L17/L19 names get variant 4, and L07
// names get variant 2.
TEST(ChipSelection, DerivedValuesOfChosenAndTypedNames) {
    struct Case {
        const char* name;
        size_t series;
        uint8_t chipCode, typeIndex;
        uint16_t flashKB;
        uint8_t baud, variant;
        uint16_t spareB;
        uint8_t memClass, chipFlags;
        RamCode ram;
        size_t ramLength;
        bool buttonOpt;
        const char* flashCaption;
    };
    // Typed rows show what comes from where. "HC32F002C4PZ" under series 6 takes code 0x10 and
    // MemClass 0x80 from the series, but its type index from the name. "hc32l110c4ua" under series
    // 2 gets variant 0 and baud 2, unlike the listed upper-case names.
    const Case cases[] = {
        {"HC32F002C4PZ", 0, 0x00, 0x80, 18, 1, 0, 0x0000, 0x00, 0x80, RamCode::A, 1970, false, "18K"},
        {"HC32F002D4UZ", 0, 0x00, 0x83, 18, 1, 0, 0x0000, 0x00, 0x80, RamCode::A, 1970, false, "18K"},
        {"HC32F003C4PB", 0, 0x00, 6, 16, 1, 0, 0x0000, 0x80, 0x00, RamCode::A, 1970, false, "16K"},
        {"HC32F005C6PB", 0, 0x00, 10, 32, 1, 0, 0x0000, 0x80, 0x00, RamCode::A, 1970, false, "32K"},
        {"HC32F030E8PA", 1, 0x10, 3, 64, 2, 0, 0xFFFF, 0x80, 0x00, RamCode::C, 2034, false, "64K"},
        {"HC32F170LATA", 2, 0x40, 0, 128, 2, 4, 0xFFFF, 0x20, 0x08, RamCode::C, 2034, false, "128K"},
        {"HC32F196PCTA", 3, 0x42, 5, 256, 2, 4, 0xFFFF, 0x20, 0x08, RamCode::C, 2034, false, "256K"},
        {"HC32F460PCTB", 4, 0x30, 3, 256, 2, 0, 0xFFFF, 0x10, 0x00, RamCode::C, 2034, true, "256K"},
        {"HC32F460JETA", 4, 0x30, 5, 512, 2, 0, 0xFFFF, 0x10, 0x00, RamCode::C, 2034, true, "512K"},
        {"HC32L073JATA", 5, 0x10, 6, 128, 2, 2, 0xFFFF, 0xA0, 0x00, RamCode::C, 2034, false, "128K"},
        {"HC32L110C4UA", 6, 0x10, 3, 16, 1, 0, 0x0000, 0x80, 0x00, RamCode::C, 2034, false, "16K"},
        {"HC32L136E8PA", 7, 0x10, 5, 64, 2, 0, 0xFFFF, 0x80, 0x00, RamCode::C, 2034, false, "64K"},
        {"HC32L150KATA", 8, 0x10, 0, 128, 2, 0, 0xFFFF, 0xA0, 0x00, RamCode::B, 3138, false, "128K"},
        {"HC32L170FAUA", 9, 0x40, 0, 128, 2, 4, 0xFFFF, 0x20, 0x08, RamCode::C, 2034, false, "128K"},
        {"HC32L196KCTA", 10, 0x42, 5, 256, 2, 4, 0xFFFF, 0x20, 0x08, RamCode::C, 2034, false, "256K"},
        {"HC32F120H6TA", 11, 0x20, 2, 32, 2, 0, 0xFFFF, 0x08, 0x08, RamCode::C, 2034, false, "32K"},
        // Typed names: the lists give the code and position, the name the rest.
        {"HC32L136K8TA", 4, 0x30, 0, 64, 2, 0, 0xFFFF, 0x10, 0x00, RamCode::C, 2034, true, "64K"},
        {"HC32F002C4PZ", 6, 0x10, 0x80, 18, 1, 0, 0x0000, 0x80, 0x80, RamCode::A, 1970, false, "18K"},
        {"HC32", 0, 0x00, 0, 1024, 2, 0, 0xFFFF, 0xA0, 0x00, RamCode::C, 2034, false, "1024K"},
        {"hc32l110c4ua", 2, 0x40, 0, 16, 2, 0, 0xFFFF, 0x20, 0x08, RamCode::C, 2034, false, "16K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in series " + std::to_string(c.series));
        const auto o = Choose(c.name, c.series);
        const auto& k = o.commit;
        const auto& s = o.settings;
        EXPECT_EQ(k.ChipName, c.name);
        EXPECT_TRUE(k.ChipSelected);
        EXPECT_EQ(k.ChipCode, c.chipCode);
        EXPECT_EQ(k.TypeIndex, c.typeIndex);
        // These values are the same for every case.
        EXPECT_EQ(k.DeviceTag, 0x1C);
        EXPECT_EQ(k.FlashSizeKB, c.flashKB);
        EXPECT_EQ(k.ChipFlags, c.chipFlags);
        EXPECT_EQ(k.DataSize, 0);
        EXPECT_FALSE(k.OtpPresent);
        EXPECT_EQ(s.BslBaudIndex, c.baud);
        EXPECT_EQ(s.BslBaudChoice, c.baud);
        EXPECT_EQ(s.ChipVariant, c.variant);
        EXPECT_EQ(k.ChipVariant, c.variant);
        EXPECT_EQ(s.SpareWordA, 0xFFFF);
        EXPECT_EQ(s.SpareWordB, c.spareB);
        EXPECT_EQ(s.MemClassFlags, c.memClass);
        EXPECT_EQ(s.ChipMarker, 0x42);
        EXPECT_EQ(s.ProtectByte, 0);
        EXPECT_EQ(s.LinkFlagsClear, 0x0C);
        EXPECT_EQ(s.FlashStart, 0u);
        // FlashEnd is the size minus one byte: 18 KB gives 18·1024−1 = 18431, and 1024 KB gives
        // 1048575.
        EXPECT_EQ(s.FlashEnd, uint32_t{c.flashKB} * 1024 - 1);
        EXPECT_EQ(s.FileStart, 0u);
        EXPECT_EQ(s.FileEnd, s.FlashEnd);
        EXPECT_EQ(o.ramCode, c.ram);
        EXPECT_EQ(o.ramCodeLength, c.ramLength);
        // Protection settings follow the series, not the name. "HC32L136K8TA" under series 4 is
        // settable, like the HC32F46 rows.
        EXPECT_EQ(s.ProtectionSettable, c.buttonOpt);
        EXPECT_EQ(s.InterfaceSelectable, !c.buttonOpt);
        EXPECT_EQ(s.ProgrammingInterface, 0);
        EXPECT_EQ(s.InterfaceVoltage, 0);
        EXPECT_TRUE(s.InterfaceVoltageSelectable);
        EXPECT_TRUE(s.ReadProtectionOffered);
        EXPECT_FALSE(o.ChkBoxEnROPChecked);
        EXPECT_EQ(s.FlashSizeText, std::to_string(c.flashKB) + " KB.");
        // The button's last step overwrites the caption ApplyChipSettings wrote.
        EXPECT_EQ(o.lbFlashSizeText, c.flashCaption);
        EXPECT_EQ(o.lbEEPSizeText, "NILL");
        EXPECT_EQ(o.ReadBackSizeKB, c.flashKB);
        EXPECT_EQ(o.HexViewerRowCount, 1);
        EXPECT_FALSE(o.ImageLoaded);
        EXPECT_FALSE(o.LabelBDRVisible);
        EXPECT_FALSE(o.ComBoxBDRVisible);
        EXPECT_FALSE(o.CheckBoxOTPVisible);
        EXPECT_FALSE(o.OtpMenuItemsVisible);
        EXPECT_EQ(o.InfoText, "Chip \"" + std::string(c.name) + "\" has been selected!");
    }
}

// Project loads re-derive from the restored size, not from the name.
TEST(ChipSettings, DerivesFromTheCommittedSizeAndIndex) {
    // FlashEnd comes from the size argument, not the name: "HC32F460PETB" would be 512 KB, but 256
    // gives 0x3FFFF.
    const auto s = chips::DeriveChipSettings("HC32F460PETB", 0x30, 0, 256);
    EXPECT_EQ(s.FlashEnd, 0x3FFFFu);
    EXPECT_EQ(s.FlashSizeText, "256 KB.");
    // With the same name and code, changing only the index and size changes MemClassFlags from 0
    // to 0xA0.
    EXPECT_EQ(chips::DeriveChipSettings("HC32F005C6PB", 0x00, 0x8A, 32).MemClassFlags, 0);
    EXPECT_EQ(chips::DeriveChipSettings("HC32F005C6PB", 0x00, 0x0A, 128).MemClassFlags, 0xA0);
    EXPECT_EQ(chips::DeriveChipSettings("HC32K", 0x11, 0, 64).MemClassFlags, 0x80);
    // 3072 KB gives 3072·1024−1 = 0x2FFFFF.
    EXPECT_EQ(chips::DeriveChipSettings("HC32K", 0x11, 0, 3072).FlashEnd, 0x2FFFFFu);
}

TEST(ChipSettings, WindowTexts) {
    EXPECT_EQ(chips::FlashSizeCaption(128), "128K");
    EXPECT_EQ(chips::FlashSizeKBCaption(128), "128 KB.");
    // A data size of zero is shown as "NILL" rather than "0Byte".
    EXPECT_EQ(chips::DataSizeCaption(0), "NILL");
    EXPECT_EQ(chips::DataSizeCaption(512), "512Byte");
}

// Re-committing the name already shown skips ApplyChipSettings, so the
// commit itself carries the name's variant rather than clearing it.
TEST(ChipCommit, KeepsTheVariantAndBaudOfTheName) {
    EXPECT_EQ(chips::CommitChip("HC32F170LATA", 0x40, 0).ChipVariant, 4);
    EXPECT_EQ(chips::CommitChip("HC32L072PATA", 0x10, 0).ChipVariant, 2);
    // The HC32F460 commit gets baud index 2 and clears ProtectByte, BlankFlags and SkipErase.
    // HC32L110 gets baud 1 even when committed at index 3.
    const auto c = chips::CommitChip("HC32F460PETB", 0x30, 0);
    EXPECT_EQ(c.ChipVariant, 0);
    EXPECT_EQ(c.BslBaudIndex, 2);
    EXPECT_EQ(chips::CommitChip("HC32L110C4UA", 0x10, 3).BslBaudIndex, 1);
    EXPECT_EQ(c.ProtectByte, 0);
    EXPECT_EQ(c.BlankFlags, 0);
    EXPECT_FALSE(c.SkipErase);
}

}  // namespace

namespace {

TEST(ChipSelection, TypedNameForTheCommandLine) {
    // With no series given, the series listing the name is used: "HC32L150JATA" is type 1 of
    // series 8.
    const auto listed = chips::SelectTypedName("HC32L150JATA");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->seriesIndex, 8u);
    EXPECT_EQ(listed->seriesName, "HC32L15xxx");
    EXPECT_EQ(listed->outcome.commit.TypeIndex, 1);
    EXPECT_EQ(listed->outcome.ramCode, RamCode::B);

    // An unlisted name falls under series 0 with type index 0. Its size comes from its tenth
    // character: '8' gives 64.
    const auto unlisted = chips::SelectTypedName("HC32X999Z8TA");
    ASSERT_TRUE(unlisted);
    EXPECT_EQ(unlisted->seriesName, "HC32F00xxx");
    EXPECT_EQ(unlisted->outcome.commit.ChipName, "HC32X999Z8TA");
    EXPECT_EQ(unlisted->outcome.commit.TypeIndex, 0);
    EXPECT_EQ(unlisted->outcome.commit.FlashSizeKB, 64);

    // An explicit series supplies its own code and type index 0, whatever the name lists under.
    const auto other = chips::SelectTypedName("HC32L150JATA", 4);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->outcome.commit.ChipCode, 0x30);
    EXPECT_EQ(other->outcome.commit.TypeIndex, 0);
    EXPECT_TRUE(other->outcome.settings.ProtectionSettable);

    // Series 12 is one past the last, so both SelectTypedName and CommitTypedChoice refuse it.
    EXPECT_FALSE(chips::SelectTypedName("HC32L150JATA", 12));
    EXPECT_FALSE(chips::CommitTypedChoice("HC32L150JATA", 12));
    EXPECT_EQ(chips::TypePositionIn(7, "HC32L136J8TA"), 4u);
    // A name not in the given series gets position 0.
    EXPECT_EQ(chips::TypePositionIn(1, "HC32L136J8TA"), 0u);
}

}  // namespace
