/*
 * Checks how the main form lists serial ports matched by a path pattern, binds the first four of
 * them to its channels, asks each bound unit to identify itself, and reacts to hang-ups and
 * receive errors. Bench builds a temporary folder of symlinks to pseudo-terminal slave ends, so
 * the form's pattern-based listing finds only the bench's units. Where a test needs to force an
 * open failure or a hang-up, it can swap in in-memory ports. Each test drives a form handler, then
 * checks the port list box, the log, the channel and gauge state, and the bytes each unit's master
 * end received.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "app/MainForm.h"
#include "support/EventPump.h"
#include "support/FixedClock.h"
#include "support/MemoryPort.h"
#include "support/MemoryPorts.h"
#include "support/PtyPair.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::MemoryPort;
using testing_support::PtyPair;
using ms = std::chrono::milliseconds;

// The exact bytes the form must write to a port right after opening it; tests read this many bytes
// from the unit side and compare them whole.
const std::vector<uint8_t> kIdentify = {0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The form with programmer units on pseudo-terminals, published under
// names in a folder that the port pattern points at.
struct Bench {
    testing_support::TempDir dir;
    testing_support::ScriptedUi ui;
    kit::EventQueue events;
    testing_support::FixedClock clock;
    // Keyed by the symlink name; the master end stands for the programmer unit, and the form opens
    // the slave path behind the symlink.
    std::map<std::string, std::unique_ptr<PtyPair>> units;
    // Non-owning, and filled in the order the form calls MakePort; the tests index it by that
    // order, so index 1 is the second port made.
    std::vector<MemoryPort*> memoryPorts;
    std::unique_ptr<app::MainForm> form;

    // With useMemoryPorts the channels get in-memory ports; otherwise the
    // form makes its real ones.
    explicit Bench(const std::vector<std::string>& names, bool useMemoryPorts = false) {
        // With real sleeping off, the clock only adds to sleptMs, so the 50 ms pause per port
        // costs no test time.
        clock.realSleep = false;
        fs::create_directory(dir.path() / "ports");
        for (const std::string& name : names) {
            units[name] = std::make_unique<PtyPair>();
            // The form sees and sorts these symlink names, not the pty device names, so each test
            // controls the listing order through the names it passes.
            fs::create_symlink(units[name]->slavePath(), dir.path() / "ports" / name);
        }
        // The listing comes from the glob pattern; only MakePort is swapped for memory ports, so
        // the listing stays pattern-based in both modes.
        app::PortSource ports = app::PortsMatching(events, Pattern());
        if (useMemoryPorts)
            ports.MakePort = [this](protocol::ChannelNumber) {
                auto port = std::make_unique<MemoryPort>();
                memoryPorts.push_back(port.get());
                return port;
            };
        form = std::make_unique<app::MainForm>(app::MainFormEnv{ui, events, clock, dir.folder(), ports});
    }
    std::string Pattern() const { return (dir.path() / "ports" / "tty*").string(); }
    std::string Path(const std::string& name) const { return (dir.path() / "ports" / name).string(); }
    std::vector<std::string> Paths(const std::vector<std::string>& names) const {
        std::vector<std::string> out;
        for (const auto& n : names) out.push_back(Path(n));
        return out;
    }
    protocol::Channel& Channel(int n) { return form->Channel(protocol::ChannelNumber(n)); }
    kit::Gauge& Gauge(int n) { return form->GaugeOf(protocol::ChannelNumber(n)); }
    serial::Port* Port(int n) { return Channel(n).Port(); }
    std::vector<std::string> Log() const { return form->Controls.Log.InfoMemo.lines(); }
    // Runs the form's event processing repeatedly until done returns true, and reports whether
    // that happened; needed where an event arrives from the pty asynchronously.
    bool PumpUntil(const std::function<bool()>& done) {
        return testing_support::PumpUntil(
            events, [this] { form->ProcessEvents(); }, done);
    }
};

// The log lines one search writes, one per channel tried, numbered from 1, with the fixed clock's
// time stamp.
std::vector<std::string> SearchLines(int count) {
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n) lines.push_back("> 14:03:59 查找设备" + std::to_string(n) + "............");
    return lines;
}

// Counts a path as held if it cannot be opened or if a non-blocking exclusive flock fails; closing
// the descriptor drops this probe's own lock again.
bool HeldBySomeone(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return true;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

TEST(PortBinding, FirstFourPortsInTextOrderAreOpenedAndAskedToIdentify) {
    Bench b({"ttyX3", "ttyX10", "ttyX5", "ttyX12", "ttyX7"});
    b.form->Invoke([&] { b.form->BitBtnFindDevClick(); });

    EXPECT_TRUE(b.ui.shown.empty());
    // The list is sorted as text, so "ttyX10" and "ttyX12" come before "ttyX3": '1' sorts before
    // '3'.
    EXPECT_EQ(b.form->Controls.Ports.ComboBoxCOM.items(), b.Paths({"ttyX10", "ttyX12", "ttyX3", "ttyX5", "ttyX7"}));
    // The box shows the last listed entry, not the first bound one.
    EXPECT_EQ(b.form->Controls.Ports.ComboBoxCOM.text(), b.Path("ttyX7"));
    EXPECT_EQ(b.Log(), SearchLines(4));
    // One 50 ms pause per channel bound: 4 × 50 = 200.
    EXPECT_EQ(b.clock.sleptMs, 4 * 50);
    // Only the first four entries in list order get channels; ttyX7 is listed but left for no
    // channel.
    const std::vector<std::string> bound = {"ttyX10", "ttyX12", "ttyX3", "ttyX5"};
    for (int n = 1; n <= 4; ++n) {
        const std::string& name = bound[n - 1];
        EXPECT_EQ(b.Channel(n).PortName, b.Path(name));
        EXPECT_EQ(b.Port(n)->CommName(), b.Path(name));
        EXPECT_TRUE(b.Port(n)->IsOpen()) << n;
        // A channel stays offline after opening; only an answer from the unit can bring it online.
        EXPECT_FALSE(b.Channel(n).ChannelOnline);
        EXPECT_EQ(b.units[name]->read(kIdentify.size()), kIdentify) << name;
    }
    EXPECT_TRUE(b.units["ttyX7"]->read(1, ms(100)).empty());
    // No byte within 100 ms and no lock held shows that the form did not keep ttyX7 open.
    EXPECT_FALSE(HeldBySomeone(b.Path("ttyX7")));
}

TEST(PortBinding, HeldPortIsSkippedAndTheNextTakesItsChannel) {
    Bench b({"ttyX3", "ttyX10", "ttyX5"});
    // The exclusive lock is taken before the search, so the form finds ttyX10 busy and leaves it
    // out of the list altogether, as checked below.
    const int holder = ::open(b.Path("ttyX10").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    b.form->Invoke([&] { b.form->BitBtnFindDevClick(); });
    ::close(holder);
    EXPECT_EQ(b.form->Controls.Ports.ComboBoxCOM.items(), b.Paths({"ttyX3", "ttyX5"}));
    EXPECT_EQ(b.Channel(1).PortName, b.Path("ttyX3"));
    EXPECT_EQ(b.Channel(2).PortName, b.Path("ttyX5"));
    // With only two free ports, channel 3 has a port object that stays closed.
    EXPECT_FALSE(b.Port(3)->IsOpen());
    EXPECT_EQ(b.units["ttyX3"]->read(kIdentify.size()), kIdentify);
    EXPECT_TRUE(b.units["ttyX10"]->read(1, ms(100)).empty());
}

TEST(PortBinding, NoFreePortLeavesTheListEmptyAndLogsNothing) {
    Bench b({});
    b.form->Invoke([&] { b.form->BitBtnFindDevClick(); });
    EXPECT_TRUE(b.form->Controls.Ports.ComboBoxCOM.items().empty());
    // The placeholder text for "nothing found" differs from the one shown once every bound port
    // has hung up (see the hang-up test).
    EXPECT_EQ(b.form->Controls.Ports.ComboBoxCOM.text(), "无可用的串口");
    EXPECT_TRUE(b.Log().empty());
    EXPECT_TRUE(b.ui.shown.empty());
    for (int n = 1; n <= 4; ++n) EXPECT_FALSE(b.Port(n)->IsOpen());
}

TEST(PortBinding, RefreshClosesEveryPortResetsTheChannelsAndRefillsTheList) {
    Bench b({"ttyX1", "ttyX2", "ttyX3", "ttyX4", "ttyX5"});
    // Called directly rather than through Invoke; the refresh below must undo what this search set
    // up.
    b.form->BitBtnFindDevClick();
    for (int n = 1; n <= 4; ++n) {
        b.Channel(n).Op.ChannelBusy = true;
        b.Channel(n).Link.RxCount = 17;
        b.Gauge(n).setEnabled(true);
        b.Gauge(n).setProgress(40);
        b.Gauge(n).setForeColour(kit::kRed);
    }
    const size_t logLines = b.Log().size();
    // Refresh closes all ports, clears busy flags, receive counts and gauges, and refills the list
    // without logging and without binding again.
    b.form->FreshBtnClick();
    EXPECT_EQ(b.form->Controls.Ports.ComboBoxCOM.items(), b.Paths({"ttyX1", "ttyX2", "ttyX3", "ttyX4", "ttyX5"}));
    EXPECT_EQ(b.form->Controls.Ports.ComboBoxCOM.text(), b.Path("ttyX5"));
    for (int n = 1; n <= 4; ++n) {
        EXPECT_FALSE(b.Port(n)->IsOpen()) << n;
        EXPECT_FALSE(b.Channel(n).Op.ChannelBusy);
        EXPECT_EQ(b.Channel(n).Link.RxCount, 0);
        EXPECT_FALSE(b.Gauge(n).enabled());
        EXPECT_EQ(b.Gauge(n).progress(), 0);
        EXPECT_EQ(b.Gauge(n).foreColour(), kit::kBlue);
    }
    EXPECT_EQ(b.Log().size(), logLines);
}

TEST(PortBinding, ConnectingAgainClosesRescansAndReconnects) {
    Bench b({"ttyX1", "ttyX2"});
    b.form->BitBtnFindDevClick();
    for (int n = 1; n <= 2; ++n) {
        ASSERT_EQ(b.units["ttyX" + std::to_string(n)]->read(kIdentify.size()), kIdentify);
        b.Channel(n).ChannelOnline = true;
    }
    // A second search on bound, online channels closes and reopens the ports, so each unit
    // receives a fresh identify request and the channels go offline.
    b.form->BitBtnFindDevClick();
    for (int n = 1; n <= 2; ++n) {
        EXPECT_TRUE(b.Port(n)->IsOpen());
        EXPECT_FALSE(b.Channel(n).ChannelOnline);
        EXPECT_EQ(b.units["ttyX" + std::to_string(n)]->read(kIdentify.size()), kIdentify);
    }
    std::vector<std::string> twice = SearchLines(2);
    for (const std::string& line : SearchLines(2)) twice.push_back(line);
    // The log keeps both searches' lines, each numbered from 1.
    EXPECT_EQ(b.Log(), twice);
}

TEST(PortBinding, OpenFailureIsShownAndTheRemainingPortsAreNotTried) {
    Bench b({"ttyX1", "ttyX2", "ttyX3", "ttyX4"}, true);
    // The second port made fails to open, which in text order is the one bound for ttyX2.
    b.memoryPorts[1]->failOpen = true;
    b.form->Invoke([&] { b.form->BitBtnFindDevClick(); });
    EXPECT_EQ(b.ui.texts("error"), (std::vector<std::string>{"Error opening serial port:" + b.Path("ttyX2") + "."}));
    // The search stops at the failure, so only two search lines are logged.
    EXPECT_EQ(b.Log(), SearchLines(2));
    EXPECT_TRUE(b.memoryPorts[0]->IsOpen());
    EXPECT_EQ(b.memoryPorts[0]->sent, (std::vector<std::vector<uint8_t>>{kIdentify}));
    EXPECT_FALSE(b.memoryPorts[1]->IsOpen());
    // All four ports were made, but the two after the failure were never opened.
    EXPECT_EQ(b.memoryPorts[2]->opens + b.memoryPorts[3]->opens, 0);
}

TEST(PortBinding, StartupConnectsTheUnitsFound) {
    Bench b({"ttyA", "ttyB"});
    // Showing the form runs the same search, so both units get the identify request without a
    // click.
    b.form->Invoke([&] { b.form->FormShow(); });
    EXPECT_EQ(b.units["ttyA"]->read(kIdentify.size()), kIdentify);
    EXPECT_EQ(b.units["ttyB"]->read(kIdentify.size()), kIdentify);
    EXPECT_TRUE(b.Port(1)->IsOpen());
    EXPECT_TRUE(b.Port(2)->IsOpen());
}

// The form never falls back on the machine's serial ports: the port source
// is named by whoever makes the form.
TEST(PortBinding, TheFormNeedsAnExplicitPortSource) {
    // A bench is not used here because it always builds a complete port source.
    testing_support::TempDir dir;
    testing_support::ScriptedUi ui;
    kit::EventQueue events;
    testing_support::FixedClock clock;
    const app::PortSource complete = testing_support::NoPorts();
    // missing 0 clears both callbacks, 1 clears only ListPorts, 2 clears only MakePort; every case
    // must throw.
    for (int missing = 0; missing < 3; ++missing) {
        app::PortSource ports = complete;
        if (missing != 1) ports.MakePort = nullptr;
        if (missing != 2) ports.ListPorts = nullptr;
        EXPECT_THROW(app::MainForm(app::MainFormEnv{ui, events, clock, dir.folder(), ports}), std::invalid_argument)
            << missing;
    }
    // An empty pattern is rejected when the source is built, before any form exists.
    EXPECT_THROW(app::PortsMatching(events, ""), std::invalid_argument);
}

TEST(PortEvents, HangupClosesThePortTakesTheChannelOfflineAndDropsItsEntry) {
    Bench b({"ttyX1", "ttyX2", "ttyX3"}, true);
    b.form->BitBtnFindDevClick();
    const size_t logLines = b.Log().size();
    for (int n = 1; n <= 3; ++n) {
        b.Channel(n).ChannelOnline = true;
        b.Gauge(n).setEnabled(true);
    }
    // Memory port 1 belongs to channel 2 (ttyX2); only that channel goes offline, and only its
    // entry leaves the list.
    b.memoryPorts[1]->Hangup();
    EXPECT_FALSE(b.memoryPorts[1]->IsOpen());
    EXPECT_FALSE(b.Channel(2).ChannelOnline);
    EXPECT_FALSE(b.Gauge(2).enabled());
    EXPECT_TRUE(b.Channel(1).ChannelOnline);
    EXPECT_EQ(b.form->Controls.Ports.ComboBoxCOM.items(), b.Paths({"ttyX1", "ttyX3"}));
    // The box moves to the last entry left.
    EXPECT_EQ(b.form->Controls.Ports.ComboBoxCOM.text(), b.Path("ttyX3"));

    b.memoryPorts[1]->Hangup();  // the other thread's hang-up: nothing more happens
    b.memoryPorts[3]->Hangup();  // a channel that was never bound
    EXPECT_EQ(b.form->Controls.Ports.ComboBoxCOM.items(), b.Paths({"ttyX1", "ttyX3"}));

    // Once every bound port has hung up, the list is empty and the box shows the prompt to choose
    // a port.
    b.memoryPorts[0]->Hangup();
    b.memoryPorts[2]->Hangup();
    EXPECT_TRUE(b.form->Controls.Ports.ComboBoxCOM.items().empty());
    EXPECT_EQ(b.form->Controls.Ports.ComboBoxCOM.text(), "请选择通讯口......");
    // Hang-ups are handled without log lines or dialogs.
    EXPECT_EQ(b.Log().size(), logLines);
    EXPECT_TRUE(b.ui.shown.empty());
}

TEST(PortEvents, ReceiveErrorDropsThePartialFrameAndTheOperationSilently) {
    Bench b({"ttyX1"}, true);
    b.form->BitBtnFindDevClick();
    protocol::Channel& ch = b.Channel(1);
    ch.ChannelOnline = true;
    ch.Op.ChannelBusy = true;
    ch.Op.TimeoutTicks = 300;
    ch.Link.RxCount = 9;
    b.Gauge(ch.Number.Value()).setEnabled(true);
    b.Gauge(ch.Number.Value()).setProgress(12);
    const size_t logLines = b.Log().size();
    // On a receive error only the partial frame and the busy flag are cleared; the time-out ticks,
    // gauge, online state and open port stay as they were.
    b.memoryPorts[0]->OnReceiveError(0x08);
    EXPECT_EQ(ch.Link.RxCount, 0);
    EXPECT_FALSE(ch.Op.ChannelBusy);
    EXPECT_TRUE(ch.ChannelOnline);
    EXPECT_EQ(ch.Op.TimeoutTicks, 300);
    EXPECT_TRUE(b.Gauge(ch.Number.Value()).enabled());
    EXPECT_EQ(b.Gauge(ch.Number.Value()).progress(), 12);
    EXPECT_TRUE(b.memoryPorts[0]->IsOpen());
    EXPECT_EQ(b.Log().size(), logLines);
    EXPECT_TRUE(b.ui.shown.empty());
}

TEST(PortEvents, UnpluggedUnitGoesOfflineWithoutAHang) {
    Bench b({"ttyX1", "ttyX2"});
    b.form->BitBtnFindDevClick();
    b.Channel(2).ChannelOnline = true;
    b.Gauge(2).setEnabled(true);
    b.units["ttyX2"]->closeMaster();
    // Closing the master end makes the slave side hang up, and that news reaches the form through
    // its event queue, so the test pumps until the port shows closed.
    ASSERT_TRUE(b.PumpUntil([&] { return !b.Port(2)->IsOpen(); }));
    EXPECT_FALSE(b.Channel(2).ChannelOnline);
    EXPECT_FALSE(b.Gauge(2).enabled());
    EXPECT_EQ(b.form->Controls.Ports.ComboBoxCOM.items(), b.Paths({"ttyX1"}));
    EXPECT_TRUE(b.Port(1)->IsOpen());
    EXPECT_TRUE(b.ui.shown.empty());
}

}  // namespace
