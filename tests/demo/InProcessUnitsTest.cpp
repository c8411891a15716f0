// The in-process units behind in-process ports: the app core identifies
// them, downloads to them and programs chips on them as on real ports, and
// the ports deliver a flood and survive a close while a unit writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "../e2e/ChipAndImage.h"
#include "app/HeadlessLoop.h"
#include "app/MainForm.h"
#include "demo/DemoFirmware.h"
#include "demo/InProcessPort.h"
#include "protocol/Identification.h"
#include "sim/DeviceTimes.h"
#include "sim/InProcessUnits.h"
#include "support/FixedClock.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

using namespace testing_support;
using Clock = std::chrono::steady_clock;

constexpr auto kTimeout = std::chrono::seconds(20);
constexpr const char* kChip = "HC32F030K8TA";

sim::SimulatorOptions Paced() {
    sim::SimulatorOptions options;
    options.lineRate = true;
    return options;
}

struct FormOnInProcessUnits {
    TempDir dir;
    sim::InProcessUnits units{Paced()};
    ScriptedUi ui;
    kit::EventQueue events;
    FixedClock clock;
    std::unique_ptr<app::MainForm> form;  // last: it goes first

    FormOnInProcessUnits() {
        demo::WriteFirmwareIfAbsent(dir.folder() + app::kFirmwareFileName, sim::kDefaultVersion);
        form = std::make_unique<app::MainForm>(
            app::MainFormEnv{ui, events, clock, dir.folder(), demo::InProcessPorts(events, units), {}, {}});
        form->FormShow();
    }
    bool RunUntil(const std::function<bool()>& done) { return app::RunHeadless(*form, done, kTimeout); }
    int OnlineCount() {
        int count = 0;
        for (protocol::Channel& ch : form->AllChannels()) count += ch.ChannelOnline ? 1 : 0;
        return count;
    }
    bool AllIdle() {
        for (protocol::Channel& ch : form->AllChannels())
            if (ch.Op.ChannelBusy) return false;
        return true;
    }
    size_t LinesWith(const std::string& part) {
        const auto& lines = form->Controls.Log.InfoMemo.lines();
        return static_cast<size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
    }
    std::vector<uint8_t> ChipFlash(int unit) {
        std::vector<uint8_t> out;
        units.Inspect(unit, [&](const sim::Unit& u) {
            if (u.Chip()) out = u.Chip()->Flash();
        });
        return out;
    }
};

TEST(InProcessUnits, FormIdentifiesDownloadsAndTheUnitsProgramTheirChips) {
    FormOnInProcessUnits f;
    ASSERT_TRUE(f.RunUntil([&] { return f.OnlineCount() == 4; })) << f.OnlineCount();
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(f.form->Channel(protocol::ChannelNumber(n)).PortName, "SIM" + std::to_string(n - 1));
    EXPECT_EQ(f.form->Controls.Log.InfoPanel.caption(), "Rombex200ZOZ V2.14");
    EXPECT_TRUE(f.ui.shown.empty()) << f.ui.shown.front().text;

    ASSERT_TRUE(ChooseChip(*f.form, f.ui, kChip));
    const std::string hex = f.dir.folder() + "image.hex";
    const std::vector<uint8_t> data = WriteHexFile(hex, f.form->State.Image.FlashStart, 20 * 1024 + 100);
    ASSERT_TRUE(LoadObjectFile(*f.form, f.ui, hex));
    f.form->Invoke([&] { f.form->SpdBtnDownLoadClick(); });
    ASSERT_TRUE(f.RunUntil([&] { return f.AllIdle(); }));
    ASSERT_EQ(f.LinesWith("下载操作成功!"), 4u);

    // Automatic programming: each unit programs the chip put in its socket.
    for (int unit = 0; unit < 4; ++unit) {
        f.units.Remove(unit);
        ASSERT_EQ(f.units.Insert(unit), "");
    }
    ASSERT_TRUE(f.RunUntil([&] {
        for (int unit = 0; unit < 4; ++unit) {
            const auto status = f.units.Status(unit);
            if (!status || status->good == 0) return false;
        }
        return true;
    }));
    for (int unit = 0; unit < 4; ++unit) {
        const std::vector<uint8_t> chip = f.ChipFlash(unit);
        ASSERT_GE(chip.size(), data.size()) << unit;
        EXPECT_TRUE(std::equal(data.begin(), data.end(), chip.begin())) << unit;
    }

    // The unit hangs up: the channel goes offline as with a real port.
    ASSERT_EQ(f.units.Unplug(2), "");
    EXPECT_TRUE(f.RunUntil([&] { return !f.form->Channel(protocol::ChannelNumber(3)).ChannelOnline; }));
}

// A port on unit 0 of paced units, its deliveries counted on the "UI thread"
// (whoever drains the queue).
struct PortOnUnit {
    sim::InProcessUnits units{Paced()};
    kit::EventQueue events;
    std::unique_ptr<demo::InProcessPort> port = std::make_unique<demo::InProcessPort>(events, units);
    size_t received = 0;
    size_t largest = 0;
    int hangups = 0;
    std::vector<Clock::time_point> stamps;

    PortOnUnit() {
        port->SetCommName("SIM0");
        port->OnReceiveData = [this](const uint8_t* bytes, uint16_t length) {
            EXPECT_EQ(bytes[length], 0);
            received += length;
            largest = std::max<size_t>(largest, length);
            stamps.push_back(port->ReceivedAt());
        };
        port->OnRequestHangup = [this] { ++hangups; };
        port->OpenPort();
    }
    void SendIdentifies(int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(port->SendData(protocol::kIdentifyRequest, sizeof protocol::kIdentifyRequest));
    }
    bool DrainUntil(const std::function<bool()>& done) {
        const auto end = Clock::now() + kTimeout;
        while (!done()) {
            if (Clock::now() > end) return false;
            events.waitFor(std::chrono::milliseconds(5));
            events.drain();
        }
        return true;
    }
};

TEST(InProcessPort, AFloodOfRepliesArrivesWholeInChunksAtTheLinesRate) {
    PortOnUnit p;
    p.SendIdentifies(1);
    ASSERT_TRUE(p.DrainUntil([&] { return p.received > 0; }));
    const size_t reply = p.received;

    // 2000 requests at once, and the UI thread busy for a while: the port
    // holds back and then delivers every byte, none lost, in bounded chunks.
    constexpr int kRequests = 2000;
    const auto start = Clock::now();
    p.SendIdentifies(kRequests);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(p.DrainUntil([&] { return p.received >= reply * (kRequests + 1); })) << p.received;
    const auto took = Clock::now() - start;
    EXPECT_EQ(p.received, reply * (kRequests + 1));
    EXPECT_LE(p.largest, 2048u);
    EXPECT_GT(p.stamps.size(), 1u);
    EXPECT_TRUE(std::is_sorted(p.stamps.begin(), p.stamps.end()));
    // Paced: the replies cannot have come faster than the line carries them.
    EXPECT_GE(took, sim::DeviceTimes::kByteTime * static_cast<int64_t>(reply * kRequests));
    EXPECT_EQ(p.hangups, 0);
}

TEST(InProcessPort, ReplyOnDelimiterEndsDeliveriesAtFrameEndsOnABusyLine) {
    // Back-to-back paced replies leave the line no quiet time: reads end only
    // at 2048 bytes, unless a frame's end ends them.
    PortOnUnit p;
    p.port->ClosePort();
    p.port->SetReplyOnDelimiter(true);
    p.port->OpenPort();
    p.SendIdentifies(1);
    ASSERT_TRUE(p.DrainUntil([&] { return p.received > 0; }));
    const size_t reply = p.received;
    p.received = 0;
    p.stamps.clear();
    constexpr int kRequests = 300;
    p.SendIdentifies(kRequests);
    ASSERT_TRUE(p.DrainUntil([&] { return p.received >= reply * kRequests; }));
    EXPECT_GT(p.stamps.size(), 4 * (p.received / 2048 + 1)) << p.received;
}

TEST(InProcessPort, ClosingWhileTheUnitWritesNeitherHangsNorDeliversToTheNextOpen) {
    PortOnUnit p;
    for (int round = 0; round < 20; ++round) {
        p.SendIdentifies(300);
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4));
        p.port->ClosePort();
        EXPECT_FALSE(p.port->SendData(protocol::kIdentifyRequest, sizeof protocol::kIdentifyRequest));
        p.port->OpenPort();
    }
    // The bytes of closed connections still queued are dropped once open again.
    p.events.drain();
    p.received = 0;
    p.SendIdentifies(1);
    ASSERT_TRUE(p.DrainUntil([&] { return p.received > 0; }));
    p.events.drain();
    EXPECT_LT(p.received, 100u);

    // A port destroyed mid-flood, its events still queued: they find it gone.
    p.SendIdentifies(300);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    p.port.reset();
    p.events.drain();
    EXPECT_EQ(p.units.FreePorts().size(), 4u);
}

TEST(InProcessPort, OpensOnlyAPluggedFreeUnit) {
    sim::InProcessUnits units{sim::SimulatorOptions{}};
    kit::EventQueue events;
    demo::InProcessPort first(events, units), second(events, units);
    first.SetCommName("SIM1");
    second.SetCommName("SIM1");
    first.OpenPort();
    EXPECT_THROW(second.OpenPort(), serial::ECommsError);
    EXPECT_EQ(units.FreePorts(), (std::vector<std::string>{"SIM0", "SIM2", "SIM3"}));
    for (const char* name : {"SIM9", "SIM01", "SIM-1", "COM1", "SIM"}) {
        second.SetCommName(name);
        EXPECT_THROW(second.OpenPort(), serial::ECommsError) << name;
    }
    ASSERT_EQ(units.Unplug(3), "");
    second.SetCommName("SIM3");
    EXPECT_THROW(second.OpenPort(), serial::ECommsError);
    EXPECT_EQ(units.PresentPorts(), (std::vector<std::string>{"SIM0", "SIM1", "SIM2"}));
}

}  // namespace
