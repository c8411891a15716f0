/*
 * Tests port discovery against a fake machine built in a temporary directory, with sysfs tty
 * entries and device-node links to pseudo-terminals the test holds. ListFreePorts takes its
 * candidates either from sysfs names or from a pattern. It keeps only paths that the tty driver
 * table shows to be terminal devices, and lists those the probe can open. The tests also check
 * that held ports are skipped, that the probe leaves no lock behind, and how ParseTtyDrivers and
 * IsTtyDevice treat text lines and paths.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "serial/PortDiscovery.h"
#include "support/PtyPair.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PtyPair;
using testing_support::TempDir;

// A fake machine: sysfs entries under sys/class/tty and device nodes under
// dev, each node a link to a pseudo-terminal that the test holds.
struct FakeMachine {
    TempDir dir;
    // The pseudo-terminals are held here so that their slave paths exist for as long as the links
    // point at them.
    std::vector<std::unique_ptr<PtyPair>> units;
    serial::PortScanOptions options;

    // Points the scan's sysfs and dev roots into the temporary tree, so the scan never reads the
    // machine's own directories.
    FakeMachine() {
        fs::create_directories(dir.path() / "sys/class/tty");
        fs::create_directories(dir.path() / "dev");
        options.sysfsRoot = (dir.path() / "sys").string();
        options.devRoot = (dir.path() / "dev").string();
    }
    // A tty in sysfs; with a device node that opens unless `absent`.
    std::string addTty(const std::string& name, bool absent = false) {
        fs::create_directory(dir.path() / "sys/class/tty" / name);
        const fs::path node = dir.path() / "dev" / name;
        // An absent port gets its sysfs entry but no node, so the path returned for it leads
        // nowhere.
        if (!absent) {
            units.push_back(std::make_unique<PtyPair>());
            fs::create_symlink(units.back()->slavePath(), node);
        }
        return node.string();
    }
};

// Only USB serial names with an openable node are listed, and they are sorted as strings, so
// ttyUSB10 comes before ttyUSB3.
TEST(PortDiscovery, UsbSerialPortsThatOpenAreListedSortedAsText) {
    FakeMachine m;
    const std::string usb3 = m.addTty("ttyUSB3");
    const std::string usb10 = m.addTty("ttyUSB10");
    const std::string acm0 = m.addTty("ttyACM0");
    m.addTty("ttyS0");          // an on-board port is never a programmer port
    m.addTty("tty12");          // a virtual console
    m.addTty("ttyUSB7", true);  // unplugged: in sysfs a moment longer than its node
    EXPECT_EQ(serial::ListFreePorts(m.options), (std::vector<std::string>{acm0, usb10, usb3}));
}

TEST(PortDiscovery, HeldPortsAreSkippedAndTheProbeLeavesNoLock) {
    FakeMachine m;
    const std::string a = m.addTty("ttyUSB0");
    const std::string b = m.addTty("ttyUSB1");
    // An exclusive flock held on the node plays another program using the port, which the scan
    // must skip.
    const int holder = ::open(a.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(serial::ListFreePorts(m.options), (std::vector<std::string>{b}));
    ::close(holder);

    // Once the holder closes, both ports are listed, and each can still take an exclusive lock,
    // which shows the probe released its own.
    EXPECT_EQ(serial::ListFreePorts(m.options), (std::vector<std::string>{a, b}));
    for (const std::string& path : {a, b}) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << path;
        ::close(fd);
    }
}

// A pattern replaces the sysfs candidates, so ttyUSB0 drops out. The candidates include the plain
// file, sorted as text, but only the two pty links pass the terminal check.
TEST(PortDiscovery, PatternReplacesTheUsbCandidatesAndListsOnlyTerminals) {
    FakeMachine m;
    m.addTty("ttyUSB0");
    const fs::path sim = m.dir.path() / "sim";
    fs::create_directory(sim);
    PtyPair p1, p2;
    fs::create_symlink(p1.slavePath(), sim / "ttyX3");
    fs::create_symlink(p2.slavePath(), sim / "ttyX10");
    std::ofstream(sim / "ttyX1") << "a plain file";
    m.options.pattern = (sim / "ttyX*").string();
    EXPECT_EQ(
        serial::CandidatePorts(m.options),
        (std::vector<std::string>{(sim / "ttyX1").string(), (sim / "ttyX10").string(), (sim / "ttyX3").string()}));
    EXPECT_EQ(serial::ListFreePorts(m.options),
              (std::vector<std::string>{(sim / "ttyX10").string(), (sim / "ttyX3").string()}));

    m.options.pattern = (sim / "nothing*").string();
    EXPECT_TRUE(serial::ListFreePorts(m.options).empty());

    // A comma list of names and globs, as on Windows: each path once.
    m.options.pattern = (sim / "ttyX3").string() + ", " + (sim / "ttyX1*").string() + ",," + (sim / "ttyX3").string();
    EXPECT_EQ(serial::ListFreePorts(m.options),
              (std::vector<std::string>{(sim / "ttyX10").string(), (sim / "ttyX3").string()}));
}

// Each line parses as name, node, major, and a minor or minor range. A non-numeric major, a range
// whose end is below its start, and a line with too few fields are dropped, which leaves three.
TEST(PortDiscovery, DriverTableGivesMajorAndMinorRanges) {
    const auto drivers = serial::ParseTtyDrivers(
        "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
        "serial               /dev/ttyS       4 64-111 serial\n"
        "pty_slave            /dev/pts      136 0-1048575 pty:slave\n"
        "broken               /dev/x        abc 0 serial\n"
        "reversed             /dev/y          7 9-3 serial\n"
        "short line\n");
    ASSERT_EQ(drivers.size(), 3u);
    EXPECT_EQ(drivers[0].major, 5u);
    EXPECT_EQ(drivers[0].minorFirst, 0u);
    EXPECT_EQ(drivers[0].minorLast, 0u);
    EXPECT_EQ(drivers[1].major, 4u);
    EXPECT_EQ(drivers[1].minorFirst, 64u);
    EXPECT_EQ(drivers[1].minorLast, 111u);
    EXPECT_EQ(drivers[2].minorLast, 1048575u);
}

// The machine's own driver table.
std::vector<serial::TtyDriverRange> MachineDrivers() {
    // Reads the machine's own driver table in one piece, for the tests that classify real device
    // nodes.
    std::ifstream in("/proc/tty/drivers");
    std::stringstream text;
    text << in.rdbuf();
    return serial::ParseTtyDrivers(text.str());
}

// A path counts as a terminal only when it leads to a character device whose major and minor fall
// in a driver's range. /dev/null and /dev/zero are character devices of no tty driver; the plain
// file, missing path and directory are not character devices.
TEST(PortDiscovery, OnlyCharacterDevicesOfTtyDriversAreTerminals) {
    const auto drivers = MachineDrivers();
    TempDir dir;
    PtyPair pty;
    fs::create_symlink(pty.slavePath(), dir.path() / "ttyLink");
    fs::create_symlink("/dev/null", dir.path() / "nullLink");
    std::ofstream(dir.path() / "plain") << "x";
    EXPECT_TRUE(serial::IsTtyDevice(pty.slavePath(), drivers));
    EXPECT_TRUE(serial::IsTtyDevice((dir.path() / "ttyLink").string(), drivers));
    for (const std::string& path : std::vector<std::string>{
             "/dev/null", "/dev/zero", (dir.path() / "nullLink").string(), (dir.path() / "plain").string(),
             (dir.path() / "missing").string(), dir.path().string()})
        EXPECT_FALSE(serial::IsTtyDevice(path, drivers)) << path;
    // A pty's device number is a terminal only while a driver claims it.
    EXPECT_FALSE(serial::IsTtyDevice(pty.slavePath(), {}));
}

TEST(PortDiscovery, ThePatternOpensOnlyTerminals) {
    TempDir dir;
    PtyPair pty;
    fs::create_symlink(pty.slavePath(), dir.path() / "a-tty");
    fs::create_symlink("/dev/null", dir.path() / "b-null");
    fs::create_symlink("/dev/zero", dir.path() / "c-zero");
    std::vector<std::string> probed;
    serial::PortScanOptions options;
    options.pattern = (dir.path() / "*").string();
    options.probe = [&](const std::string& path) {
        probed.push_back(path);
        return true;
    };
    // Only the pty link reaches the probe; the null and zero links are filtered out before any
    // open.
    EXPECT_EQ(serial::ListFreePorts(options), (std::vector<std::string>{(dir.path() / "a-tty").string()}));
    EXPECT_EQ(probed, (std::vector<std::string>{(dir.path() / "a-tty").string()}));

    // --ports '/dev/*': every path handed to the probe is a terminal; the
    // probe here opens nothing, so no device of the machine is touched.
    probed.clear();
    options.pattern = "/dev/*";
    options.probe = [&](const std::string& path) {
        probed.push_back(path);
        return false;
    };
    EXPECT_TRUE(serial::ListFreePorts(options).empty());
    const auto drivers = MachineDrivers();
    for (const std::string& path : probed) EXPECT_TRUE(serial::IsTtyDevice(path, drivers)) << path;
    for (const char* never : {"/dev/null", "/dev/zero", "/dev/random", "/dev/watchdog", "/dev/mem"})
        EXPECT_EQ(std::count(probed.begin(), probed.end(), never), 0) << never;

    // Without the driver table nothing is opened at all.
    probed.clear();
    options.pattern = (dir.path() / "*").string();
    // With the driver table unreadable, no path can be shown to be a terminal, so the scan probes
    // nothing.
    options.ttyDriversFile = (dir.path() / "no-such-table").string();
    EXPECT_TRUE(serial::ListFreePorts(options).empty());
    EXPECT_TRUE(probed.empty());
}

// With neither a sysfs tree nor a pattern there are no candidates, so the list is empty.
TEST(PortDiscovery, NoSysfsMeansNoPorts) {
    serial::PortScanOptions options;
    options.sysfsRoot = "/nonexistent";
    EXPECT_TRUE(serial::ListFreePorts(options).empty());
}

}  // namespace
