// Units misbehaving on the factory floor: a port that vanishes and returns
// over and over while an operation runs, a unit that streams bytes without
// a frame end, and a port flooding the log with foreign frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "protocol/ChannelLink.h"
#include "protocol/Frame.h"
#include "protocol/OperationState.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes IdFrame(const std::string& text) {
    Bytes p(75, 0);
    p[0] = 0xA3;
    p[1] = 0xA5;
    p[2] = 0x35;
    p[3] = 0x01;
    std::copy(text.begin(), text.end(), p.begin() + 22);
    Bytes out(protocol::MaxFrameSize(p.size()));
    out.resize(protocol::EncodeFrame(p.data(), p.size(), out.data()));
    return out;
}

struct Floor {
    testing_support::TempDir dir;
    testing_support::ScriptedUi ui;
    kit::EventQueue events;
    testing_support::FixedClock clock;
    std::array<testing_support::MemoryPort*, 4> ports{};
    std::unique_ptr<app::MainForm> form;

    Floor() {
        form = std::make_unique<app::MainForm>(app::MainFormEnv{
            ui, events, clock, dir.folder(), testing_support::MemoryPorts(ports, {"/dev/ttyACM0", "/dev/ttyACM1"})});
        form->FormShow();  // finds both ports and asks each unit
        Identify(1);
        Identify(2);
    }
    protocol::Channel& Channel(int n) { return form->Channel(protocol::ChannelNumber(n)); }
    void Identify(int n) { ports[n - 1]->Deliver(IdFrame("Rombex200ZOZ V2.14")); }
    void Busy(int n) {
        protocol::Channel& ch = Channel(n);
        ch.Op.ChannelState = protocol::StateProgram;
        ch.Op.ChannelBusy = true;
        ch.Op.TimeoutTicks = 1000;
    }
    // Ticks until channel n is idle, at most limit ticks; the ticks taken.
    int TicksUntilIdle(int n, int limit) {
        int ticks = 0;
        while (Channel(n).Op.ChannelBusy && ticks < limit) {
            form->Timer1Timer();
            ++ticks;
        }
        return ticks;
    }
};

TEST(PortStorm, PortThatVanishesAndReturnsRepeatedlyLeavesTheWindowSound) {
    Floor f;
    ASSERT_TRUE(f.Channel(1).ChannelOnline);
    ASSERT_TRUE(f.Channel(2).ChannelOnline);
    for (int round = 0; round < 100; ++round) {  // each search waits 50 ms per port
        f.Busy(1);
        f.Busy(2);
        f.ports[0]->Hangup();
        EXPECT_FALSE(f.Channel(1).ChannelOnline);
        f.ports[0]->Deliver(Bytes(40, 0x55));  // late bytes of the gone connection
        for (int t = 0; t < 3; ++t) f.form->Timer1Timer();
        f.form->BitBtnFindDevClick();  // the port is back; the operator looks for units
        f.Identify(1);
        f.Identify(2);
        ASSERT_TRUE(f.Channel(1).ChannelOnline) << "round " << round;
        ASSERT_LE(f.form->Controls.Ports.ComboBoxCOM.items().size(), 2u);
    }
    EXPECT_LT(f.form->Controls.Log.InfoMemo.lines().size(), 15000u);
    EXPECT_EQ(f.ports[0]->opens, 101);
    // A running operation still ends by its time-out.
    f.Busy(1);
    EXPECT_EQ(f.TicksUntilIdle(1, 2000), 1000);
    EXPECT_EQ(f.Channel(1).Op.ResultCode, 1);
}

TEST(PortStorm, StreamWithoutAFrameEndTimesOutAndTheUnitCanReconnect) {
    Floor f;
    f.Busy(1);
    int ticks = 0;
    while (f.Channel(1).Op.ChannelBusy && ticks < 5000) {
        f.ports[0]->Deliver(Bytes(2048, 0x55));  // no C0 ever
        ASSERT_LE(f.Channel(1).Link.RxCount, protocol::kRxBufferSize);
        f.form->Timer1Timer();
        ++ticks;
    }
    EXPECT_FALSE(f.Channel(1).Op.ChannelBusy);
    EXPECT_EQ(f.Channel(1).Op.ResultCode, 1);
    EXPECT_LT(ticks, 1100);  // the buffer overflows every 8th delivery: about 1,000 ticks
    f.form->BitBtnFindDevClick();
    f.Identify(1);
    EXPECT_TRUE(f.Channel(1).ChannelOnline);
    EXPECT_EQ(f.Channel(1).Link.RxCount, 0);
}

TEST(PortStorm, ForeignFramesFloodingAnOfflineChannelKeepTheLogBounded) {
    Floor f;
    f.ports[0]->Hangup();
    f.form->BitBtnFindDevClick();
    const Bytes foreign = IdFrame("Rombex200DUZ V1.0");
    const uint64_t before = f.form->Controls.Log.InfoMemo.lineCount();
    for (int i = 0; i < 30000; ++i) f.ports[0]->Deliver(foreign);
    EXPECT_EQ(f.form->Controls.Log.InfoMemo.lineCount(), before + 30000);  // every line is kept ...
    EXPECT_LT(f.form->Controls.Log.InfoMemo.lines().size(), 15000u);       // ... but not in memory
    EXPECT_EQ(f.form->Controls.Log.InfoMemo.lines().back(), "> 14:03:59 未找到设备!");
}

}  // namespace
