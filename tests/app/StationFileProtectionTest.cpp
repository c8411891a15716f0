// A station file that users other than root may change is read all the
// same, and the log says it is not protected (POSIX permissions).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/Settings.h"
#include "support/TempDir.h"

namespace {

TEST(StationFileProtection, ReadButReportedWhenOthersMayChangeIt) {
    testing_support::TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const app::SettingsFiles files{(dir.path() / "user.ini").string(), (dir.path() / "station.ini").string(), {}};
    const auto station = [&files](mode_t mode) {
        std::ofstream(files.station, std::ios::binary) << "[ports]\npattern = /dev/station*\n";
        chmod(files.station.c_str(), mode);
        return app::LoadSettings(files);
    };

    const app::Settings everyone = station(0666);
    EXPECT_EQ(everyone.Text("ports/pattern"), "/dev/station*");
    ASSERT_EQ(everyone.Problems.size(), 1u);
    EXPECT_EQ(everyone.Problems[0], files.station + ": not protected (" +
                                        (geteuid() == 0 ? std::string("writable by every user")
                                                        : "owned by user " + std::to_string(geteuid()) + ", not root") +
                                        "): read all the same, but anyone who can change it sets the station");
    EXPECT_FALSE(everyone.Faulty);

    // Writable by its owner alone, in a folder only its owner writes:
    // protected when that owner is root.
    const app::Settings owner = station(0644);
    EXPECT_EQ(owner.Problems.size(), geteuid() == 0 ? 0u : 1u);

    if (geteuid() == 0) {
        chmod(files.station.c_str(), 0644);
        chmod(dir.path().c_str(), 0777);
        const app::Settings folder = app::LoadSettings(files);
        ASSERT_EQ(folder.Problems.size(), 1u);
        EXPECT_NE(folder.Problems[0].find("its folder " + dir.path().string() + " is writable by every user"),
                  std::string::npos)
            << folder.Problems[0];
    }
}

}  // namespace
