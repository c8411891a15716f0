// The HC32F46x protection form: level, encryption and security code into
// ProtectByte, ChipFlags and option bytes 0..47.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/ProtectionForm.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The dialog is declared after the three fields it is built from. Members initialise in
// declaration order, so those fields exist before the dialog is constructed. The tests read the
// fields after clicks to see what the dialog wrote.
struct Fixture {
    uint8_t protectByte = 0;
    uint8_t chipFlags = 0x01;  // 5 V, which the dialog must keep
    std::array<uint8_t, chips::kOptionBufferSize> option = [] {
        std::array<uint8_t, chips::kOptionBufferSize> a{};
        // Filling with 0xA5 makes any byte the dialog writes show as changed;
        // expectUntouchedAfter47 checks bytes 48 to the end.
        a.fill(0xA5);
        return a;
    }();
    app::THC32xOptSetFrm dialog{{protectByte, chipFlags, option}};

    // Both bounds are inclusive: bytes(28, 47) returns 20 bytes.
    Bytes bytes(size_t from, size_t to) const { return Bytes(option.begin() + from, option.begin() + to + 1); }
    void expectUntouchedAfter47() const {
        for (size_t i = 48; i < option.size(); ++i) ASSERT_EQ(option[i], 0xA5) << "byte " << i;
    }
};

// Returns n bytes of 0xFF, the value the cases expect wherever nothing is stored.
Bytes Ff(size_t n) { return Bytes(n, 0xFF); }

TEST(ProtectionDialog, OkStoresTheParsedCodeFromByte28) {
    struct Case {
        std::string text;
        Bytes code;  // bytes 28.. before the 0xFF rest up to byte 47
    };
    // By the cases, "1 2" stores 0x01 then 0x20. 36 sevens give 18 bytes ending at byte 45 (28 +
    // 18 - 1). 60 sevens would give 30 bytes but stop at 20, at byte 47.
    const Case cases[] = {
        {"3C A7 19 E2 64 0B D8 71 2F 95 4E C6",
         {0x3C, 0xA7, 0x19, 0xE2, 0x64, 0x0B, 0xD8, 0x71, 0x2F, 0x95, 0x4E, 0xC6}},
        {"1 2", {0x01, 0x20}},
        {"", {}},
        {std::string(36, '7'), Bytes(18, 0x77)},  // a full edit ends at byte 45
        {std::string(60, '7'), Bytes(20, 0x77)},  // a longer text set by program stops at byte 47
    };
    for (const Case& c : cases) {
        Fixture f;
        f.dialog.FormShow();
        f.dialog.EditSecuKey.setText(c.text);
        f.dialog.BitBtnOK.click();
        Bytes expected = c.code;
        // Pads the expectation with 0xFF up to the 20 bytes from 28 to 47.
        expected.resize(20, 0xFF);
        EXPECT_EQ(f.bytes(28, 47), expected) << '"' << c.text << '"';
        f.expectUntouchedAfter47();
    }
}

TEST(ProtectionDialog, LevelAndEncryptionCombinations) {
    const Bytes level1 = {0x93, 0x98, 0x55, 0xDC}, level2 = {0xBD, 0x99, 0x29, 0xB7};
    const Bytes plain = {0x75, 0x62, 0x11, 0x16};
    struct Case {
        int level;
        bool encrypt;
        uint8_t protectByte, chipFlags;
        Bytes bytes0to3, bytes4to7, bytes8to11;
    };
    // The protect byte's low bits hold the level, plus 0x80 for encryption. The chip flags keep
    // 0x01, add 0x10 for any level above 0 and 0x20 for encryption. Bytes 0 to 3 hold level1 only
    // at level 1, bytes 4 to 7 hold level2 only at level 2, and bytes 8 to 11 hold plain only
    // without encryption.
    const Case cases[] = {
        {0, false, 0x00, 0x01, Ff(4), Ff(4), plain},  {0, true, 0x80, 0x21, Ff(4), Ff(4), Ff(4)},
        {1, false, 0x01, 0x11, level1, Ff(4), plain}, {1, true, 0x81, 0x31, level1, Ff(4), Ff(4)},
        {2, false, 0x02, 0x11, Ff(4), level2, plain}, {2, true, 0x82, 0x31, Ff(4), level2, Ff(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.encrypt ? " encrypted" : " plain"));
        Fixture f;
        // Starting with both bits on shows that OK clears them as well as sets them.
        f.chipFlags = 0x31;  // an earlier choice with protection and encryption on
        f.protectByte = 0x81;
        f.dialog.FormShow();
        f.dialog.RadioGroupROP.setItemIndex(c.level);
        f.dialog.ChkBoxEnCryp.setChecked(c.encrypt);
        f.dialog.BitBtnOK.click();
        EXPECT_EQ(f.dialog.ModalResult, kit::ModalResult::Ok);
        EXPECT_EQ(f.protectByte, c.protectByte);
        EXPECT_EQ(f.chipFlags, c.chipFlags);
        EXPECT_EQ(f.bytes(0, 3), c.bytes0to3);
        EXPECT_EQ(f.bytes(4, 7), c.bytes4to7);
        EXPECT_EQ(f.bytes(8, 11), c.bytes8to11);
        // Bytes 12 to 27 become 0xFF in every combination.
        EXPECT_EQ(f.bytes(12, 27), Ff(16));
        f.expectUntouchedAfter47();
    }
}

TEST(ProtectionDialog, LevelClickOffersTheDefaultCodeOnlyForLevel1) {
    Fixture f;
    EXPECT_STREQ(app::THC32xOptSetFrm::kCaption, "HC32x保护配置");
    EXPECT_EQ(f.dialog.RadioGroupROP.caption(), "保护设置");
    EXPECT_EQ(f.dialog.RadioGroupROP.items(), (std::vector<std::string>{"未保护", "一级读保护", "二级读保护"}));
    EXPECT_EQ(f.dialog.RadioGroupROP.itemIndex(), 0);
    EXPECT_EQ(f.dialog.ChkBoxEnCryp.caption(), "启用数据加密功能");
    EXPECT_EQ(f.dialog.LabelSecuKey.caption(), "设置安全认证码：    ");
    // 36 characters fit 12 bytes written as two digits plus a space each.
    EXPECT_EQ(f.dialog.EditSecuKey.maxLength(), 36);
    EXPECT_EQ(f.dialog.EditSecuKey.text(), "3C A7 19 E2 64 0B D8 71 2F 95 4E C6");

    // Choosing a level rewrites the edit: level 1 offers the default code, and every other level
    // offers twelve 0xFF bytes.
    f.dialog.RadioGroupROP.setItemIndex(2);
    EXPECT_EQ(f.dialog.EditSecuKey.text(), "FF FF FF FF FF FF FF FF FF FF FF FF");
    f.dialog.RadioGroupROP.setItemIndex(1);
    EXPECT_EQ(f.dialog.EditSecuKey.text(), "3C A7 19 E2 64 0B D8 71 2F 95 4E C6");
    f.dialog.RadioGroupROP.setItemIndex(0);
    EXPECT_EQ(f.dialog.EditSecuKey.text(), "FF FF FF FF FF FF FF FF FF FF FF FF");

    // The default is a setting: a site's own code replaces the maker's.
    f.dialog.Settings.DefaultSecurityCode = "01 02 03 04 05 06 07 08 09 0A 0B 0C";
    f.dialog.RadioGroupROP.setItemIndex(1);
    EXPECT_EQ(f.dialog.EditSecuKey.text(), "01 02 03 04 05 06 07 08 09 0A 0B 0C");
    f.dialog.BitBtnOK.click();
    EXPECT_EQ(f.bytes(28, 39), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(ProtectionDialog, ReopenedDialogShowsWhatOkStored) {
    Fixture f;
    f.dialog.FormShow();
    f.dialog.RadioGroupROP.setItemIndex(1);
    f.dialog.ChkBoxEnCryp.setChecked(true);
    f.dialog.EditSecuKey.setText("de ad be ef 1");
    f.dialog.BitBtnOK.click();

    // Changes made after OK are discarded by FormShow, which reloads the stored values and resets
    // ModalResult to None.
    f.dialog.RadioGroupROP.setItemIndex(0);
    f.dialog.ChkBoxEnCryp.setChecked(false);
    f.dialog.FormShow();
    EXPECT_EQ(f.dialog.ModalResult, kit::ModalResult::None);
    EXPECT_EQ(f.dialog.RadioGroupROP.itemIndex(), 1);
    EXPECT_TRUE(f.dialog.ChkBoxEnCryp.checked());
    // The stored code comes back as 12 bytes of "XX ", with a trailing space. The lone "1" became
    // 0x10 and the unused bytes are 0xFF.
    EXPECT_EQ(f.dialog.EditSecuKey.text(), "DE AD BE EF 10 FF FF FF FF FF FF FF ");
}

TEST(ProtectionDialog, CancelChangesNothing) {
    Fixture f;
    f.protectByte = 0x02;
    const auto before = f.option;
    f.dialog.FormShow();
    f.dialog.RadioGroupROP.setItemIndex(1);
    f.dialog.ChkBoxEnCryp.setChecked(true);
    // Cancel leaves the protect byte, the flags and all option bytes as they were.
    f.dialog.BitBtnNO.click();
    EXPECT_EQ(f.dialog.ModalResult, kit::ModalResult::Cancel);
    EXPECT_EQ(f.protectByte, 0x02);
    EXPECT_EQ(f.chipFlags, 0x01);
    EXPECT_EQ(f.option, before);
}

}  // namespace
