// The hot-plug watch on in-memory ports and a scripted view of the port
// folders: which ports are opened (only those that appeared), which channel
// a new unit takes, and pinned channels.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "app/MainForm.h"
#include "app/PortPins.h"
#include "kit/Ini.h"
#include "protocol/Frame.h"
#include "protocol/ResultText.h"
#include "support/FixedClock.h"
#include "support/MemoryPort.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

using testing_support::MemoryPort;

// Remembers every port name it is opened on.
class CountingPort : public MemoryPort {
public:
    explicit CountingPort(std::vector<std::string>& opened) : opened_(opened) {}
    void OpenPort() override {
        opened_.push_back(CommName());
        MemoryPort::OpenPort();
    }

private:
    std::vector<std::string>& opened_;
};

app::Settings SettingsOf(const std::string& ini) {
    app::Settings settings;
    settings.Apply({kit::IniFileState::Read, kit::ParseIni(ini, "test.ini")}, app::SettingSource::UserFile);
    EXPECT_TRUE(settings.Problems.empty());
    return settings;
}

// The form on counting ports; `present` is what a look at the port folders
// finds, `links` what a name leads to (a name not there leads to itself).
struct Station {
    testing_support::TempDir dir;
    testing_support::ScriptedUi ui;
    kit::EventQueue events;
    testing_support::FixedClock clock;
    std::vector<std::string> present;
    std::map<std::string, std::string> links;
    std::vector<std::string> opened;
    std::array<CountingPort*, 4> ports{};
    std::unique_ptr<app::MainForm> form;

    explicit Station(std::vector<std::string> startPorts, const std::string& ini = "")
        : present(std::move(startPorts)) {
        clock.realSleep = false;
        app::PortSource source;
        source.MakePort = [this](protocol::ChannelNumber n) {
            auto port = std::make_unique<CountingPort>(opened);
            ports[n.Index()] = port.get();
            return port;
        };
        source.ListPorts = [this] { return present; };
        source.PresentPorts = [this] { return std::optional<std::vector<std::string>>(present); };
        source.Resolve = [this](const std::string& name) -> std::string {
            if (const auto link = links.find(name); link != links.end())
                return std::find(present.begin(), present.end(), link->second) != present.end() ? link->second : "";
            return std::find(present.begin(), present.end(), name) != present.end() ? name : "";
        };
        form = std::make_unique<app::MainForm>(
            app::MainFormEnv{ui, events, clock, dir.folder(), std::move(source), {}, SettingsOf(ini)});
        form->FormShow();
        boxesAtStart = ui.shown.size();  // the missing firmware file's
    }
    size_t boxesAtStart = 0;
    // One look of the watch: a quarter of a second of timer ticks.
    void Look() {
        for (int i = 0; i < app::kWatchTicks; ++i) form->Timer1Timer();
    }
    void Remove(const std::string& name) { present.erase(std::find(present.begin(), present.end(), name)); }
    void Add(const std::string& name) {
        present.push_back(name);
        std::sort(present.begin(), present.end());
    }
    protocol::Channel& Channel(int n) { return form->Channel(protocol::ChannelNumber(n)); }
    // The unit on the channel answers the identification.
    void Identify(int n) {
        std::vector<uint8_t> packet(75, 0);
        packet[0] = 0xA3;
        packet[1] = 0xA5;
        packet[2] = 0x35;
        packet[3] = 0x01;
        const std::string text = "Rombex200ZOZ V2.14";
        std::copy(text.begin(), text.end(), packet.begin() + 22);
        std::vector<uint8_t> frame(protocol::MaxFrameSize(packet.size()));
        frame.resize(protocol::EncodeFrame(packet.data(), packet.size(), frame.data()));
        ports[n - 1]->Deliver(frame);
    }
    std::vector<std::string> Bound() {
        std::vector<std::string> names;
        for (protocol::Channel& ch : form->AllChannels()) names.push_back(ch.PortOpen() ? ch.PortName : "-");
        return names;
    }
};

TEST(HotPlug, OnlyPortsThatAppearAreOpenedAndANewUnitTakesTheFirstFreeChannel) {
    Station s({"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB3", "/dev/ttyUSB4"});
    using Names = std::vector<std::string>;
    EXPECT_EQ(s.opened, (Names{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB3"}));
    for (int look = 0; look < 8; ++look) s.Look();
    EXPECT_EQ(s.opened.size(), 4u);  // ttyUSB4, another device, is left alone

    // Channel 2's unit is pulled in the middle of an operation.
    s.Channel(2).ChannelOnline = true;
    s.Channel(2).Op.ChannelBusy = true;
    s.Channel(2).Op.TimeoutTicks = 1000;
    std::vector<protocol::OperationEnd> ends;
    int left = 0;
    const kit::Connection ended = s.form->Signals.Ended.connect(
        [&](const protocol::Channel&, const protocol::OperationEnd& end) { ends.push_back(end); });
    const kit::Connection leaving = s.form->Signals.UnitLeft.connect([&](const protocol::Channel&) { ++left; });
    s.Remove("/dev/ttyUSB1");
    s.Look();
    EXPECT_FALSE(s.Channel(2).PortOpen());
    EXPECT_FALSE(s.Channel(2).ChannelOnline);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].Code, protocol::kResultDisconnected);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(s.Bound(), (Names{"/dev/ttyUSB0", "-", "/dev/ttyUSB2", "/dev/ttyUSB3"}));

    // A unit on a new port takes the free channel 2; nobody else moves.
    const size_t sentBefore = s.ports[1]->sent.size();
    s.Add("/dev/ttyUSB7");
    s.Look();
    EXPECT_EQ(s.Bound(), (Names{"/dev/ttyUSB0", "/dev/ttyUSB7", "/dev/ttyUSB2", "/dev/ttyUSB3"}));
    EXPECT_EQ(s.opened.back(), "/dev/ttyUSB7");
    EXPECT_EQ(s.ports[1]->sent.size(), sentBefore + 1);  // the identification request
    int online = 0;
    const kit::Connection coming = s.form->Signals.UnitOnline.connect([&](const protocol::Channel&) { ++online; });
    s.Identify(2);
    EXPECT_TRUE(s.Channel(2).ChannelOnline);
    EXPECT_EQ(online, 1);

    // The old unit comes back: no channel is free, so its port stays closed.
    s.Add("/dev/ttyUSB1");
    for (int look = 0; look < 8; ++look) s.Look();
    EXPECT_EQ(s.opened.size(), 5u);
    EXPECT_EQ(s.Bound()[1], "/dev/ttyUSB7");
    const auto& log = s.form->Controls.Log.InfoMemo.lines();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                return line.find("/dev/ttyUSB1: no free channel for the unit") != std::string::npos;
                            }),
              1);
}

TEST(HotPlug, APortThatCannotBeOpenedIsTriedAFewLooksAndThenLeftAlone) {
    Station s({});
    s.ports[0]->failOpen = true;
    s.Add("/dev/ttyUSB0");
    for (int look = 0; look < 2 * app::kOpenAttempts; ++look) s.Look();
    EXPECT_EQ(s.opened.size(), static_cast<size_t>(app::kOpenAttempts));
    EXPECT_EQ(s.ui.shown.size(), s.boxesAtStart);  // logged, never a box in the operator's way
    EXPECT_EQ(s.form->Controls.Log.InfoMemo.lines().back().substr(11), "Error opening serial port:/dev/ttyUSB0");
}

TEST(HotPlug, WatchingCanBeTurnedOff) {
    Station s({}, "[ports]\nwatch = no\n");
    s.Add("/dev/ttyUSB0");
    for (int look = 0; look < 4; ++look) s.Look();
    EXPECT_TRUE(s.opened.empty());
}

TEST(HotPlug, APinnedChannelTakesOnlyItsPortWhateverElseAppears) {
    const std::string pin = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0";
    Station s({"/dev/ttyUSB0", "/dev/ttyUSB1"}, "[ports]\nchannel2 = " + pin + "\n");
    s.links[pin] = "/dev/ttyUSB5";
    using Names = std::vector<std::string>;
    // Channel 2's socket is empty: channels 1 and 3 take the others.
    EXPECT_EQ(s.Bound(), (Names{"/dev/ttyUSB0", "-", "/dev/ttyUSB1", "-"}));

    // Its unit is plugged in: the terminal appears and the link with it.
    s.Add("/dev/ttyUSB5");
    s.Look();
    EXPECT_EQ(s.Bound(), (Names{"/dev/ttyUSB0", pin, "/dev/ttyUSB1", "-"}));
    EXPECT_EQ(s.ports[1]->CommName(), "/dev/ttyUSB5");  // the link resolved when opened
    EXPECT_EQ(s.opened, (Names{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB5"}));

    // Pulled, it leaves channel 2 empty; another unit goes to channel 4.
    s.Remove("/dev/ttyUSB5");
    s.Add("/dev/ttyUSB6");
    s.Look();
    EXPECT_EQ(s.Bound(), (Names{"/dev/ttyUSB0", "-", "/dev/ttyUSB1", "/dev/ttyUSB6"}));
}

TEST(PortPins, AssignPortsKeepsPinnedChannelsAndFillsTheOthersInOrder) {
    const std::vector<std::string> listed = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB3",
                                             "/dev/ttyUSB4"};
    const std::map<std::string, std::string> links = {{"by-path/a", "/dev/ttyUSB2"}, {"by-id/b", "/dev/ttyUSB0"}};
    const app::ResolvePort resolve = [&](const std::string& name) -> std::string {
        if (const auto link = links.find(name); link != links.end()) return link->second;
        return name.rfind("/dev/", 0) == 0 ? name : "";
    };
    struct Case {
        std::array<std::string, 4> pins;
        std::array<std::string, 4> names;  // "-": unbound
    } cases[] = {
        {{}, {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB3"}},
        // Pinned to a missing port: the channel stays empty, the others keep their order.
        {{"", "by-path/missing"}, {"/dev/ttyUSB0", "-", "/dev/ttyUSB1", "/dev/ttyUSB2"}},
        // The pins' ports are not given to the other channels.
        {{"", "by-path/a", "", "by-id/b"}, {"/dev/ttyUSB1", "by-path/a", "/dev/ttyUSB3", "by-id/b"}},
    };
    for (const Case& c : cases) {
        app::PortPins pins;
        pins.names = c.pins;
        const auto bound = app::AssignPorts(pins, listed, resolve);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(bound[i] ? bound[i]->name : "-", c.names[i]) << c.pins[1] << " channel " << i + 1;
            if (bound[i]) {
                EXPECT_EQ(bound[i]->device, resolve(bound[i]->name)) << i;
            }
        }
    }
}

}  // namespace
