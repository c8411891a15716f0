// "Do Firmware Upgrade" and the upgrade at identification, on in-memory
// ports: the block packets, the answers, the restart and the failures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FirmwareTestFile.h"
#include "app/MainForm.h"
#include "firmware/BlockKey.h"
#include "protocol/Frame.h"
#include "protocol/OperationState.h"
#include "protocol/PacketCodes.h"
#include "protocol/ResultText.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// With this end the image runs from 0x2000 to 0x2800, 0x800 bytes in two blocks of 0x400 (starting
// at 0x2000 and 0x2400). The first test reads a gauge maximum of 3 and a value of 3 in byte 4 of
// each block packet.
constexpr uint16_t kEnd = 0x2800;  // blocks at 0x2000 and 0x2400; three announced

// Members are built in the order they are declared, so the form is built last and destroyed first,
// before the ports, clock, queue, UI and folder it was given. The four port pointers are
// dereferenced right after the form is built, so the form's construction must fill them.
struct UpgradeBench {
    testing_support::TempDir dir;
    testing_support::ScriptedUi ui;
    kit::EventQueue events;
    testing_support::FixedClock clock;
    std::array<testing_support::MemoryPort*, 4> ports{};
    std::unique_ptr<app::MainForm> form;

    // file: the firmware file's bytes, none when empty.
    explicit UpgradeBench(const Bytes& file, std::initializer_list<int> online = {}) {
        // The file is written before the form exists. The damaged case in the third test rewrites
        // it afterwards, and the click still sees the change, so the click reads the file again.
        if (!file.empty()) testing_support::PutFirmwareFile(dir.folder(), file);
        form = std::make_unique<app::MainForm>(
            app::MainFormEnv{ui, events, clock, dir.folder(), testing_support::MemoryPorts(ports)});
        form->FormShow();
        // Opens any port that FormShow left closed, so frames can be sent and delivered whether or
        // not the start-up scan opened it.
        for (auto* port : ports)
            if (!port->IsOpen()) port->OpenPort();
        // Channels are set online directly, without the identification exchange that the last test
        // drives through Identify.
        for (int n : online) Channel(n).ChannelOnline = true;
        // Start-up log lines and boxes are cleared, so each expectation sees only what the command
        // itself produced.
        form->Controls.Log.InfoMemo.clear();
        ui.shown.clear();
    }
    protocol::Channel& Channel(int n) { return form->Channel(protocol::ChannelNumber(n)); }
    kit::Gauge& Gauge(int n) { return form->GaugeOf(protocol::ChannelNumber(n)); }
    testing_support::MemoryPort& Port(int n) { return *ports.at(n - 1); }
    // Returns the i-th frame sent on the channel, decoded back into a packet, or an empty packet
    // when fewer than i+1 frames were sent. Decoding goes into a 16384-byte buffer that is then
    // cut to the decoded length.
    Bytes Sent(int channel, size_t i) {
        const auto& sent = Port(channel).sent;
        if (i >= sent.size()) return {};
        Bytes rx = sent[i];
        uint16_t count = static_cast<uint16_t>(rx.size());
        Bytes packet(16384);
        packet.resize(protocol::DecodeFrame(rx.data(), count, packet.data(), packet.size()).length);
        return packet;
    }
    // Builds a 9-byte reply whose only data byte is the code. Bytes 6 and 7 (1 and 0) match that
    // one byte, the same layout as a block packet: 8 header bytes, 0x0800 = 2048 data bytes and a
    // 2-byte checksum make 2058. The checksum is appended low byte first, the packet is framed,
    // and the frame is delivered as if the unit had sent it.
    void Answer(int channel, uint8_t code) {
        Bytes packet = {0xB7, 0, 0, 0, 0, 0, 1, 0, code};
        const uint16_t sum = protocol::FrameChecksum(packet.data(), 0, static_cast<uint32_t>(packet.size() - 1));
        packet.push_back(static_cast<uint8_t>(sum));
        packet.push_back(static_cast<uint8_t>(sum >> 8));
        Bytes frame(protocol::MaxFrameSize(packet.size()));
        frame.resize(protocol::EncodeFrame(packet.data(), packet.size(), frame.data()));
        Port(channel).Deliver(frame);
    }
    // The identification reply is 75 bytes with the unit's text at offset 22 and zeros elsewhere.
    // Unlike Answer, no checksum is appended.
    void Identify(int channel, const std::string& text) {
        Bytes packet(75, 0);
        packet[0] = 0xA3;
        packet[1] = 0xA5;
        packet[2] = 0x35;
        packet[3] = 0x01;
        std::copy(text.begin(), text.end(), packet.begin() + 22);
        Bytes frame(protocol::MaxFrameSize(packet.size()));
        frame.resize(protocol::EncodeFrame(packet.data(), packet.size(), frame.data()));
        Port(channel).Deliver(frame);
    }
    // Drops the 11-character prefix "> 14:03:59 " from log lines that start with it; other lines
    // are kept whole.
    Lines Texts() const {
        Lines out;
        for (const std::string& line : form->Controls.Log.InfoMemo.lines())
            out.push_back(line.rfind("> 14:03:59 ", 0) == 0 ? line.substr(11) : line);
        return out;
    }
};

// Compared raw against the third frame sent, without decoding it.
const Bytes kRestartFrame = {0xC0, 0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00,
                             0x00, 0xCD, 0x02, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Both online units get their first block at once and offline channel 2 gets nothing. Progress is
// already 2 of 3 after the first send.
TEST(DoFirmwareUpgrade, TwoUnitsBlockByBlockThenRestarted) {
    UpgradeBench b(testing_support::FirmwareFileBytes("V2.14", kEnd), {1, 3});
    b.form->Controls.Menus.DoFirmwareUpgrade1.click();
    EXPECT_EQ(b.Texts(), (Lines{"开始升级编程器1固件......", "开始升级编程器3固件......"}));
    EXPECT_TRUE(b.Port(2).sent.empty());
    for (int n : {1, 3}) {
        const protocol::Channel& ch = b.Channel(n);
        EXPECT_EQ(ch.Op.ChannelState, protocol::StateFirmwareUpgrade);
        EXPECT_TRUE(ch.Op.ChannelBusy);
        EXPECT_EQ(ch.Op.TimeoutTicks, 500);
        EXPECT_EQ(b.Gauge(ch.Number.Value()).maxValue(), 3);
        EXPECT_EQ(b.Gauge(ch.Number.Value()).progress(), 2);
        const Bytes block = b.Sent(n, 0);
        ASSERT_EQ(block.size(), 2058u);
        EXPECT_EQ(Bytes(block.begin(), block.begin() + 8), (Bytes{0xB7, 0x00, 0x20, 0x00, 0x03, 0x0F, 0x00, 0x08}));
        EXPECT_EQ(block[11], firmware::BlockKeyTable[1]);  // the fourth byte of a group is k1
    }

    // Only channel 1 is answered, so only channel 1 moves on. Its second block carries address
    // 0x2400 and index 1 in bytes 1 to 3.
    b.Answer(1, 0x00);
    const Bytes second = b.Sent(1, 1);
    ASSERT_EQ(second.size(), 2058u);
    EXPECT_EQ(Bytes(second.begin(), second.begin() + 6), (Bytes{0xB7, 0x00, 0x24, 0x01, 0x03, 0x0F}));
    EXPECT_EQ(second[11], firmware::BlockKeyTable[1]);  // blocks 0 and 1 share their pair
    b.Answer(1, 0x06);
    // Three frames: two blocks, then the restart after the answer 0x06 to the last block.
    ASSERT_EQ(b.Port(1).sent.size(), 3u);
    EXPECT_EQ(b.Port(1).sent[2], kRestartFrame);
    EXPECT_EQ(b.Texts().back(), "Firmware 1 Upgrade Completed!");
    EXPECT_FALSE(b.Channel(1).Op.ChannelBusy);
    EXPECT_EQ(b.Gauge(1).foreColour(), kit::kBlue);
    EXPECT_TRUE(b.Channel(1).ChannelOnline);
    EXPECT_TRUE(b.Channel(3).Op.ChannelBusy);  // channel 3 goes its own pace
}

// The unit refused a block: it holds a partial image and must not be
// restarted into it, nor the upgrade be reported complete.
TEST(DoFirmwareUpgrade, BlockAnsweredWithAnErrorEndsThatUnitsUpgrade) {
    UpgradeBench b(testing_support::FirmwareFileBytes("V2.14", kEnd), {2});
    b.form->Controls.Menus.DoFirmwareUpgrade1.click();
    // After this answer to the first block, nothing more is sent on the channel, the gauge turns
    // red and the code is kept as the result.
    b.Answer(2, 0x23);
    EXPECT_EQ(b.Port(2).sent.size(), 1u);
    EXPECT_FALSE(b.Channel(2).Op.ChannelBusy);
    EXPECT_EQ(b.Gauge(2).foreColour(), kit::kRed);
    EXPECT_EQ(b.Channel(2).Op.ResultCode, 0x23);
    EXPECT_EQ(b.Texts().back(), protocol::ResultMessage(2, 0x23, protocol::StateDownload));  // the unit's prefix
    for (const std::string& line : b.Texts()) EXPECT_EQ(line.find("Completed"), std::string::npos);
}

// The first bench gets empty bytes, so no file is written. Either way the click sends nothing and
// the form marks the firmware as absent.
TEST(DoFirmwareUpgrade, MissingOrDamagedFileSendsNothing) {
    UpgradeBench missing({}, {1});
    missing.form->Controls.Menus.DoFirmwareUpgrade1.click();
    EXPECT_EQ(missing.ui.texts("message"), (Lines{"文件\"RombexZOZ.RFW\"没有找到，请确认！"}));
    EXPECT_FALSE(missing.form->State.FirmwarePresent);

    Bytes file = testing_support::FirmwareFileBytes("V2.14", kEnd);
    UpgradeBench damaged(file, {1});
    // Flipping a single bit is enough for the file's check to refuse it.
    file[4000] ^= 0x01;
    testing_support::PutFirmwareFile(damaged.dir.folder(), file);
    damaged.form->Controls.Menus.DoFirmwareUpgrade1.click();
    EXPECT_EQ(damaged.ui.texts("message"), (Lines{"文件\"RombexZOZ.RFW\"校验错误，不能升级编程器固件，请确认！"}));
    EXPECT_FALSE(damaged.form->State.FirmwarePresent);
    for (UpgradeBench* b : {&missing, &damaged}) EXPECT_TRUE(b->Port(1).sent.empty());
}

// With no unit online the click shows no box and logs nothing. A unit busy programming is switched
// to the upgrade and sent its first block without waiting.
TEST(DoFirmwareUpgrade, NoUnitNothingVisibleBusyUnitSwitchedAtOnce) {
    UpgradeBench nobody(testing_support::FirmwareFileBytes("V2.14", kEnd));
    nobody.form->Controls.Menus.DoFirmwareUpgrade1.click();
    EXPECT_TRUE(nobody.ui.shown.empty());
    EXPECT_TRUE(nobody.Texts().empty());

    UpgradeBench busy(testing_support::FirmwareFileBytes("V2.14", kEnd), {4});
    busy.Channel(4).Op.ChannelBusy = true;
    busy.Channel(4).Op.ChannelState = protocol::StateProgram;
    busy.form->Controls.Menus.DoFirmwareUpgrade1.click();
    EXPECT_EQ(busy.Channel(4).Op.ChannelState, protocol::StateFirmwareUpgrade);
    EXPECT_EQ(busy.Sent(4, 0).size(), 2058u);
}

// V2.13 is older than the file's V2.14, so identification starts the upgrade and logs no
// found-device line. The equal version is only reported as found, and its channel stays idle.
TEST(UpgradeAtIdentification, OlderUnitIsUpgradedSameVersionConnected) {
    UpgradeBench b(testing_support::FirmwareFileBytes("V2.14", kEnd));
    b.Identify(1, "Rombex200ZOZ V2.13");
    b.Identify(2, "Rombex200ZOZ V2.14");
    EXPECT_TRUE(b.Channel(1).ChannelOnline);
    EXPECT_EQ(b.Channel(1).Op.ChannelState, protocol::StateFirmwareUpgrade);
    EXPECT_EQ(b.Sent(1, 0).size(), 2058u);
    EXPECT_EQ(b.Channel(2).Op.ChannelState, protocol::StateIdle);
    EXPECT_EQ(b.Texts(), (Lines{"开始升级编程器1固件......", "找到设备2 ：Rombex200ZOZ V2.14!"}));
}

}  // namespace
