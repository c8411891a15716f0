#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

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
    std::vector<std::unique_ptr<PtyPair>> units;
    serial::PortScanOptions options;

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
        if (!absent) {
            units.push_back(std::make_unique<PtyPair>());
            fs::create_symlink(units.back()->slavePath(), node);
        }
        return node.string();
    }
};

TEST(PortDiscovery, UsbSerialPortsThatOpenAreListedSortedAsText) {
    FakeMachine m;
    const std::string usb3 = m.addTty("ttyUSB3");
    const std::string usb10 = m.addTty("ttyUSB10");
    const std::string acm0 = m.addTty("ttyACM0");
    m.addTty("ttyS0");    // an on-board port is never a programmer port
    m.addTty("tty12");    // a virtual console
    m.addTty("ttyUSB7", true);  // unplugged: in sysfs a moment longer than its node
    EXPECT_EQ(serial::ListFreePorts(m.options), (std::vector<std::string>{acm0, usb10, usb3}));
}

TEST(PortDiscovery, HeldPortsAreSkippedAndTheProbeLeavesNoLock) {
    FakeMachine m;
    const std::string a = m.addTty("ttyUSB0");
    const std::string b = m.addTty("ttyUSB1");
    const int holder = ::open(a.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(serial::ListFreePorts(m.options), (std::vector<std::string>{b}));
    ::close(holder);

    EXPECT_EQ(serial::ListFreePorts(m.options), (std::vector<std::string>{a, b}));
    for (const std::string& path : {a, b}) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << path;
        ::close(fd);
    }
}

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
    EXPECT_EQ(serial::CandidatePorts(m.options),
              (std::vector<std::string>{(sim / "ttyX1").string(), (sim / "ttyX10").string(), (sim / "ttyX3").string()}));
    EXPECT_EQ(serial::ListFreePorts(m.options),
              (std::vector<std::string>{(sim / "ttyX10").string(), (sim / "ttyX3").string()}));

    m.options.pattern = (sim / "nothing*").string();
    EXPECT_TRUE(serial::ListFreePorts(m.options).empty());
}

TEST(PortDiscovery, NoSysfsMeansNoPorts) {
    serial::PortScanOptions options;
    options.sysfsRoot = "/nonexistent";
    EXPECT_TRUE(serial::ListFreePorts(options).empty());
}

}  // namespace
