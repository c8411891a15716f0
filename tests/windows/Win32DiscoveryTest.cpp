// The registry scan, against values the test writes under its own key.
#include <gtest/gtest.h>

#include <set>

#include "serial/PortDiscovery.h"
#include "serial/Win32Discovery.h"

namespace {

using serial::win32::GlobMatches;
using serial::win32::PortsNamed;
using serial::win32::SerialCommEntry;

// The fixture's own key under the current user's hive. Options point the scan here instead of at
// the system's serial list.
const char* const kTestKey = "Software\\RombexZozTest\\SERIALCOMM";

class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Removes any tree left by an earlier run, so stale values cannot change the counts that
        // later tests expect.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\RombexZozTest");
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
        // Six values are written; five are strings. The DWORD under \Device\VCP9 is the one that
        // ReadSerialComm must skip.
        Set("\\Device\\VCP0", "COM7");
        Set("\\Device\\Serial0", "COM1");  // an on-board port
        Set("\\Device\\VCP1", "COM10");
        Set("\\Device\\VCP2", "COM3");
        // The lower-case device is left out of the default list but appears when allPorts is set.
        Set("\\Device\\vcp3", "COM4");  // not the driver's spelling
        const DWORD number = 5;
        RegSetValueExA(key_, "\\Device\\VCP9", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    }
    void TearDown() override {
        RegCloseKey(key_);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\RombexZozTest");
    }
    void Set(const char* device, const char* port) {
        // The byte length includes the terminating NUL, as REG_SZ data does.
        RegSetValueExA(key_, device, 0, REG_SZ, reinterpret_cast<const BYTE*>(port),
                       static_cast<DWORD>(strlen(port) + 1));
    }
    // The probe stands in for opening a port: a name in `free` counts as available. COM5 is free
    // but absent from the registry, which the override test relies on; COM9 is in neither.
    static serial::PortScanOptions Options(std::set<std::string> free = {"COM1", "COM3", "COM4", "COM7", "COM10",
                                                                         "COM5"}) {
        serial::PortScanOptions options;
        options.registryKey = kTestKey;
        options.registryInCurrentUser = true;
        options.probe = [free](const std::string& port) { return free.count(port) > 0; };
        return options;
    }

    HKEY key_ = nullptr;
};

TEST_F(RegistryFixture, ReadsStringValuesOnly) {
    const auto entries = serial::win32::ReadSerialComm(HKEY_CURRENT_USER, kTestKey);
    // Five string values give five entries; a key that does not exist gives an empty list and not
    // an error.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_TRUE(serial::win32::ReadSerialComm(HKEY_CURRENT_USER, "Software\\RombexZozTest\\Missing").empty());
}

TEST_F(RegistryFixture, ListsTheUnitsPortsSortedAsText) {
    // By default, only VCP-prefixed devices count: VCP0, VCP1 and VCP2 give COM7, COM10 and COM3.
    // Sorting is by text, so COM10 comes before COM3. allPorts adds COM1 and COM4.
    EXPECT_EQ(serial::ListFreePorts(Options()), (std::vector<std::string>{"COM10", "COM3", "COM7"}));
    auto all = Options();
    all.allPorts = true;
    EXPECT_EQ(serial::ListFreePorts(all), (std::vector<std::string>{"COM1", "COM10", "COM3", "COM4", "COM7"}));
}

TEST_F(RegistryFixture, AHeldPortIsLeftOut) {
    // COM10 is listed in the registry but fails the probe, so it is dropped.
    EXPECT_EQ(serial::ListFreePorts(Options({"COM3", "COM7"})), (std::vector<std::string>{"COM3", "COM7"}));
}

TEST_F(RegistryFixture, OverrideNamesPortsOrGlobsTheRegistry) {
    auto options = Options();
    options.pattern = "COM7, COM5,COM7";
    // Names are trimmed and deduplicated. COM5 comes back without any registry entry because the
    // probe accepts it.
    EXPECT_EQ(serial::ListFreePorts(options), (std::vector<std::string>{"COM5", "COM7"}));
    options.pattern = "com1*";  // any device, names without case
    // The glob ignores case and device prefix, so COM1 from Serial0 matches alongside COM10.
    EXPECT_EQ(serial::ListFreePorts(options), (std::vector<std::string>{"COM1", "COM10"}));
    options.pattern = "COM9";  // named but absent: the probe decides
    EXPECT_TRUE(serial::ListFreePorts(options).empty());
}

TEST(Win32Discovery, Globs) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } const cases[] = {
        {"COM*", "COM10", true},  {"COM?", "COM10", false},  {"COM??", "com10", true},
        {"*", "", true},          {"COM1", "COM10", false},  {"*1*", "COM10", true},
        {"C*M*0", "COM10", true}, {"C*M*0", "COM11", false}, {"", "COM1", false},
    };
    // As the cases show, ? matches exactly one character and * matches any run, including an empty
    // one. An empty pattern matches no non-empty name.
    for (const Case& c : cases) EXPECT_EQ(GlobMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Win32Discovery, OnlyTheDriversPrefixMarksAUnit) {
    EXPECT_TRUE(serial::win32::IsProgrammerDevice("\\Device\\VCP0"));
    EXPECT_FALSE(serial::win32::IsProgrammerDevice("\\Device\\vcp0"));
    EXPECT_FALSE(serial::win32::IsProgrammerDevice("\\Device\\Serial0"));
    EXPECT_FALSE(serial::win32::IsProgrammerDevice("\\Device\\VC"));
    // Only separators and spaces yield no names.
    EXPECT_EQ(PortsNamed(" , ,", {}), std::vector<std::string>{});
}

}  // namespace

namespace {

// The hot-plug watch's look: the units' ports the registry lists, found
// without opening any.
TEST_F(RegistryFixture, PresentPortsAreTheRegistrysWithoutOpeningThem) {
    serial::PortScanOptions options = Options();
    // Calling this probe fails the test. PresentPorts must return the same three registry ports as
    // the default ListFreePorts without opening any of them.
    options.probe = [](const std::string& port) {
        ADD_FAILURE() << "opened " << port;
        return true;
    };
    EXPECT_EQ(serial::PresentPorts(options), (std::vector<std::string>{"COM10", "COM3", "COM7"}));
}

}  // namespace
