// The extension tables of the three load commands, and the HC32F460 markers.
#include <gtest/gtest.h>

#include <vector>

#include "image/F460Protection.h"
#include "image/FileKinds.h"

using image::FileKind;

// Each row names a file and the kind each of the three load commands gives it. The object table
// knows .hex, .s19, .s19x, .s10 and .bin, and the option table adds .hexa and .binx. The OTP table
// knows only .hex, .s19 and .bin and gives Binary for everything else, including no extension.
// Case does not matter, and only the extension of the last path part counts, so "dir.hex/prog" has
// none and "prog.tar.hex" is Intel HEX.
TEST(FileKinds, EachCommandHasItsOwnTable) {
    struct Case {
        const char* name;
        FileKind object, option, otp;
    };
    const Case cases[] = {
        {"prog.hex", FileKind::IntelHex, FileKind::IntelHex, FileKind::IntelHex},
        {"PROG.HEX", FileKind::IntelHex, FileKind::IntelHex, FileKind::IntelHex},
        {"prog.hexa", FileKind::None, FileKind::IntelHex, FileKind::Binary},
        {"prog.s19", FileKind::SRecord, FileKind::SRecord, FileKind::SRecord},
        {"prog.S19X", FileKind::SRecord, FileKind::SRecord, FileKind::Binary},
        {"prog.s10", FileKind::SRecord, FileKind::SRecord, FileKind::Binary},
        {"prog.s28", FileKind::None, FileKind::None, FileKind::Binary},
        {"prog.mot", FileKind::None, FileKind::None, FileKind::Binary},
        {"prog.s1", FileKind::None, FileKind::None, FileKind::Binary},
        {"prog.bin", FileKind::Binary, FileKind::Binary, FileKind::Binary},
        {"prog.binx", FileKind::None, FileKind::Binary, FileKind::Binary},
        {"prog", FileKind::None, FileKind::None, FileKind::Binary},
        {"dir.hex/prog", FileKind::None, FileKind::None, FileKind::Binary},
        {"/a/b.c/prog.tar.hex", FileKind::IntelHex, FileKind::IntelHex, FileKind::IntelHex},
    };
    for (const auto& c : cases) {
        // The name is streamed after each check so a failure says which row broke.
        EXPECT_EQ(image::ObjectFileKind(c.name), c.object) << c.name;
        EXPECT_EQ(image::OptionFileKind(c.name), c.option) << c.name;
        EXPECT_EQ(image::OtpFileKind(c.name), c.otp) << c.name;
    }
}

TEST(F460Protection, MarkersGiveTheLevelAndAreBlanked) {
    struct Case {
        std::vector<uint8_t> markers;  // from index 0x410
        uint8_t protect;
    };
    // The level-1 bytes sit at 0x410 and the level-2 bytes at 0x414, and the bytes at 0x418 add
    // 0x80 on their own. The fifth row shows that level-2 bytes at 0x410 do not count as level 1,
    // so it gives 2 | 0x80 = 0x82.
    const Case cases[] = {
        {{0x93, 0x98, 0x55, 0xDC}, 1},
        {{0x00, 0x00, 0x00, 0x00, 0xBD, 0x99, 0x29, 0xB7}, 2},
        {{0x93, 0x98, 0x55, 0xDC, 0xBD, 0x99, 0x29, 0xB7}, 1},  // level 1 wins
        {{0x00, 0, 0, 0, 0, 0, 0, 0, 0x75, 0x62, 0x11, 0x16}, 0x80},
        {{0xBD, 0x99, 0x29, 0xB7, 0xBD, 0x99, 0x29, 0xB7, 0x75, 0x62, 0x11, 0x16}, 0x82},
        {{0x02, 0x04, 0x18, 0xAF}, 0},  // the marker as a word, not its bytes
        {{}, 0},
    };
    for (const auto& c : cases) {
        // The 0x5A fill marks bytes that must stay. Exactly 0x410..0x41F must become 0xFF whatever
        // the level, even when no marker is present.
        std::vector<uint8_t> flash(0x1000, 0x5A);
        std::copy(c.markers.begin(), c.markers.end(), flash.begin() + 0x410);
        EXPECT_EQ(image::TakeF460Protection(flash), c.protect);
        for (size_t i = 0x410; i < 0x420; ++i) EXPECT_EQ(flash[i], 0xFF) << i;
        EXPECT_EQ(flash[0x40F], 0x5A);
        EXPECT_EQ(flash[0x420], 0x5A);
    }
    // A buffer one byte short of 0x420 cannot hold the marker block, so it yields 0 and is left
    // alone, though it is filled with the first level-1 byte.
    std::vector<uint8_t> tiny(0x41F, 0x93);
    EXPECT_EQ(image::TakeF460Protection(tiny), 0);
    EXPECT_EQ(tiny.back(), 0x93);
}
