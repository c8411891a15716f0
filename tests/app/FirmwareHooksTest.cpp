// The firmware file read at start-up and the version check of identified
// units.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FirmwareTestFile.h"
#include "app/MainForm.h"
#include "protocol/Frame.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testing_support::FirmwareFileBytes;

// The start of the log line for a firmware file that fails its check, and the message box shown
// for the same file.
constexpr const char* kInvalidLine = "> 14:03:59 File of \"RombexZOZ.RFW\" is not valid: ";
constexpr const char* kInvalidBox = "文件\"RombexZOZ.RFW\"校验错误，不能升级编程器固件，请确认！";

// A form started in a folder that holds the given firmware file bytes.
struct Started {
    // Members are built in declaration order, so the folder, UI, queue, clock and port slots all
    // exist before the form that is given them.
    testing_support::TempDir dir;
    testing_support::ScriptedUi ui;
    kit::EventQueue events;
    testing_support::FixedClock clock;
    std::array<testing_support::MemoryPort*, 4> ports{};
    std::unique_ptr<app::MainForm> form;

    explicit Started(const Bytes& file) {
        // The file is placed before the form is built, so it is there when the form starts.
        testing_support::PutFirmwareFile(dir.folder(), file);
        form = std::make_unique<app::MainForm>(
            app::MainFormEnv{ui, events, clock, dir.folder(), testing_support::MemoryPorts(ports)});
        form->FormShow();
        // Opens every port the form left closed at start, so delivered frames reach the form.
        for (auto* port : ports)
            if (!port->IsOpen()) port->OpenPort();
    }
    const std::vector<std::string>& Log() const { return form->Controls.Log.InfoMemo.lines(); }
    // The unit on the channel answers the identification with the text.
    void Identify(int channel, const std::string& text) {
        // A 75-byte identification answer: four fixed header bytes, the unit's text from offset
        // 22, zeros elsewhere.
        Bytes packet(75, 0);
        packet[0] = 0xA3;
        packet[1] = 0xA5;
        packet[2] = 0x35;
        packet[3] = 0x01;
        std::copy(text.begin(), text.end(), packet.begin() + 22);
        // The buffer is sized for the largest frame, then cut to the length EncodeFrame returns;
        // channel c goes to ports[c - 1], and at() throws outside channels 1 to 4.
        Bytes frame(protocol::MaxFrameSize(packet.size()));
        frame.resize(protocol::EncodeFrame(packet.data(), packet.size(), frame.data()));
        ports.at(channel - 1)->Deliver(frame);
    }
};

TEST(FirmwareAtStartup, ValidFileIsKeptWithoutAWord) {
    Started s(FirmwareFileBytes("V2.14"));
    EXPECT_TRUE(s.form->State.FirmwarePresent);
    ASSERT_NE(s.form->Firmware(), nullptr);
    EXPECT_TRUE(s.form->Firmware()->Valid);
    EXPECT_EQ(s.form->Firmware()->VersionText(), "V2.14");
    EXPECT_EQ(s.form->Firmware()->FirmwareEnd, 0x2800);
    EXPECT_TRUE(s.ui.shown.empty());
    // No message box and no log line past the two written at start.
    EXPECT_EQ(s.Log().size(), 2u);  // greeting and the empty line
}

TEST(FirmwareAtStartup, FileThatFailsItsCheckIsReportedAndNotPresent) {
    Bytes offByOne = FirmwareFileBytes("V2.14");
    offByOne.back() ^= 0x01;  // the checksum's top byte
    Bytes plainMagic = FirmwareFileBytes("V2.14");
    std::copy_n("RB2xFmWr", 8, plainMagic.begin());
    struct Case {
        const char* what;
        Bytes file;
    };
    // A flipped checksum byte, a replaced magic and a one-byte file: each adds exactly one line,
    // beginning with kInvalidLine, and shows one message box.
    for (const Case& c : {Case{"checksum", offByOne}, Case{"plain magic", plainMagic}, Case{"one byte", Bytes{'x'}}}) {
        Started s(c.file);
        EXPECT_FALSE(s.form->State.FirmwarePresent) << c.what;
        ASSERT_EQ(s.Log().size(), 3u) << c.what;
        EXPECT_EQ(s.Log()[2].rfind(kInvalidLine, 0), 0u) << c.what << ": " << s.Log()[2];
        EXPECT_EQ(s.ui.texts("message"), (std::vector<std::string>{kInvalidBox})) << c.what;
    }
}

TEST(FirmwareAtStartup, OversizedFileSaysSoAndReadsTheFirst64KB) {
    Bytes big = FirmwareFileBytes("V2.14");
    big.resize(65537, 0x00);  // what lies beyond the buffer is never read
    Started s(big);
    EXPECT_EQ(s.ui.texts("message"), (std::vector<std::string>{"文件超出规定的范围，缓冲溢出!!!"}));
    EXPECT_TRUE(s.form->State.FirmwarePresent);

    // The first 42 bytes of a valid file followed by filler: the overflow message comes first,
    // then the box for a file that fails its check.
    Bytes cut(65537, 0x5A);  // a header that promises more than was read
    std::copy_n(big.begin(), 42, cut.begin());
    Started t(cut);
    EXPECT_EQ(t.ui.texts("message"), (std::vector<std::string>{"文件超出规定的范围，缓冲溢出!!!", kInvalidBox}));
    EXPECT_FALSE(t.form->State.FirmwarePresent);
}

TEST(FirmwareVersionCheck, OnlyAValidFilesNewerVersionUpgrades) {
    struct Case {
        const char* unit;
        bool needs;
    };
    Started s(FirmwareFileBytes("V2.14"));
    const protocol::ChannelNumber one(1);
    // Only a strictly lower version in the same form upgrades: "V2.1", a missing version and a
    // lower-case "v" all count as no upgrade.
    for (const Case c :
         {Case{"Rombex200ZOZ V2.13", true}, Case{"Rombex200ZOZ V2.14", false}, Case{"Rombex200ZOZ V2.15", false},
          Case{"Rombex200ZOZ V2.1", false}, Case{"Rombex200ZOZ", false}, Case{"Rombex200ZOZ v2.13", false}})
        EXPECT_EQ(s.form->UnitNeedsUpgrade(one, c.unit), c.needs) << c.unit;

    Bytes damaged = FirmwareFileBytes("V2.14");
    damaged[12] ^= 0x01;  // in the version text: the checksum no longer matches
    // A file that fails its check never asks for an upgrade, even for a far older unit.
    Started d(damaged);
    EXPECT_FALSE(d.form->UnitNeedsUpgrade(one, "Rombex200ZOZ V1.00"));
}

TEST(FirmwareVersionCheck, UnitOfTheFilesVersionComesOnline) {
    Started s(FirmwareFileBytes("V2.14"));
    // A unit whose version equals the file's goes online on channel 3, and the log names the
    // channel and the unit's text.
    s.Identify(3, "Rombex200ZOZ V2.14");
    EXPECT_TRUE(s.form->Channel(protocol::ChannelNumber(3)).ChannelOnline);
    EXPECT_EQ(s.Log().back(), "> 14:03:59 找到设备3 ：Rombex200ZOZ V2.14!");
}

TEST(FirmwareVersionCheck, OlderUnitComesOnlineWhenTheFileIsDamaged) {
    Bytes damaged = FirmwareFileBytes("V2.14");
    damaged[20] ^= 0x40;
    Started s(damaged);
    // With a damaged file the older unit is not held back for an upgrade and comes online.
    s.Identify(1, "Rombex200ZOZ V2.13");
    EXPECT_TRUE(s.form->Channel(protocol::ChannelNumber(1)).ChannelOnline);
}

}  // namespace
