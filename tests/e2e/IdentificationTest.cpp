// Start-up, identification, hang-up and reconnection of the app core against
// simulated units over real pseudo-terminals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FormOnUnits.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FormOnUnits;
using Lines = std::vector<std::string>;

// SearchLines strips the time, so these are the lines as logged: all four searches first, then all
// four finds.
const Lines kFourFound = {
    "查找设备1............",           "查找设备2............",           "查找设备3............",
    "查找设备4............",           "找到设备1 ：Rombex200ZOZ V2.14!", "找到设备2 ：Rombex200ZOZ V2.14!",
    "找到设备3 ：Rombex200ZOZ V2.14!", "找到设备4 ：Rombex200ZOZ V2.14!",
};

TEST(EndToEnd, FourUnitsComeOnlineAndClosingLogsThem) {
    FormOnUnits f;
    f.Show();
    // Waits for both conditions, since the lines and the online state may arrive on different
    // turns of the loop.
    ASSERT_TRUE(f.RunUntil([&] { return f.SearchLines().size() >= kFourFound.size() && f.OnlineCount() == 4; }))
        << f.SearchLines().size() << " lines, " << f.OnlineCount() << " online";
    // A further 200 ms lets any late or repeated line arrive, so the exact comparison below would
    // catch it.
    f.RunFor(std::chrono::milliseconds(200));  // nothing more arrives

    // Every request goes out before any reply is handled.
    EXPECT_EQ(f.SearchLines(), kFourFound);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_TRUE(f.Channel(n).ChannelOnline) << n;
        EXPECT_TRUE(f.Gauge(n).enabled()) << n;
        EXPECT_EQ(f.Channel(n).PortName, f.Port(n - 1)) << n;
    }
    EXPECT_EQ(f.form->Controls.Ports.ComboBoxCOM.items(), (Lines{f.Port(0), f.Port(1), f.Port(2), f.Port(3)}));
    EXPECT_EQ(f.form->Controls.Log.InfoPanel.caption(), "Rombex200ZOZ V2.14");
    EXPECT_TRUE(f.ui.shown.empty()) << f.ui.shown.front().text;
    // One frame per unit: a single identification request each, with no retries.
    for (int unit = 0; unit < 4; ++unit) EXPECT_EQ(f.units.Status(unit)->unitStatus.frames, 1u) << unit;

    f.form->FormClose();
    // The log's name and each line's time come from the fixed clock, so both can be matched
    // exactly.
    const fs::path log = f.dir.path() / "Log" / "ZOZ_2024_05_17_14_03_59.log";
    ASSERT_TRUE(fs::exists(log));
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    for (const std::string& line : kFourFound)
        EXPECT_NE(text.str().find("> 14:03:59 " + line + "\n"), std::string::npos) << line;
    for (int n = 1; n <= 4; ++n) EXPECT_FALSE(f.Channel(n).PortOpen()) << n;
}

TEST(EndToEnd, UnitOfAnotherModelIsNotFound) {
    FormOnUnits f;
    // Unit 2 counts from zero, so this is channel 3.
    ASSERT_EQ(f.units.SetModel(2, "Rombex200DUZ"), "");
    f.Show();
    // Eight lines: four searches, three finds and one not-found.
    ASSERT_TRUE(f.RunUntil([&] { return f.SearchLines().size() >= 8; })) << f.SearchLines().size();
    f.RunFor(std::chrono::milliseconds(200));

    const Lines lines = f.SearchLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "未找到设备!"), 1);
    EXPECT_FALSE(f.Channel(3).ChannelOnline);
    EXPECT_FALSE(f.form->Controls.Log.Gauge3.enabled());
    for (int n : {1, 2, 4}) EXPECT_TRUE(f.Channel(n).ChannelOnline) << n;
    // The unit's port stays bound and open: only its answer was refused.
    EXPECT_TRUE(f.Channel(3).PortOpen());
}

TEST(EndToEnd, HangUpTakesTheChannelOfflineAndFindingAgainReconnects) {
    FormOnUnits f;
    f.Show();
    ASSERT_TRUE(f.RunUntil([&] { return f.OnlineCount() == 4; }));
    // The line count is kept so the hang-up can be shown to add nothing to the log.
    const size_t logLines = f.form->Controls.Log.InfoMemo.lines().size();

    ASSERT_EQ(f.units.Unplug(1), "");
    ASSERT_TRUE(f.RunUntil([&] { return !f.Channel(2).ChannelOnline; }));
    f.RunFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(f.form->Controls.Log.Gauge2.enabled());
    EXPECT_FALSE(f.Channel(2).PortOpen());
    // The unplugged port is dropped from the list.
    EXPECT_EQ(f.form->Controls.Ports.ComboBoxCOM.items(), (Lines{f.Port(0), f.Port(2), f.Port(3)}));
    for (int n : {1, 3, 4}) EXPECT_TRUE(f.Channel(n).ChannelOnline) << n;
    EXPECT_EQ(f.form->Controls.Log.InfoMemo.lines().size(), logLines);  // a hang-up is not logged
    EXPECT_TRUE(f.ui.shown.empty());

    // The remaining three units take channels 1 to 3.
    f.form->Invoke([&] { f.form->BitBtnFindDevClick(); });
    ASSERT_TRUE(f.RunUntil([&] { return f.OnlineCount() == 3; }));
    f.RunFor(std::chrono::milliseconds(200));
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(f.Channel(n).ChannelOnline) << n;
    EXPECT_FALSE(f.Channel(4).ChannelOnline);
    EXPECT_FALSE(f.Channel(4).PortOpen());
    // Re-finding renumbers: unit 3's port now sits on channel 2.
    EXPECT_EQ(f.Channel(2).PortName, f.Port(2));
    const Lines all = f.SearchLines();
    // The first eight lines are from start-up; the rest are the second search, which only looks on
    // three channels.
    const Lines again(all.begin() + 8, all.end());
    EXPECT_EQ(again, (Lines{"查找设备1............", "查找设备2............", "查找设备3............",
                            "找到设备1 ：Rombex200ZOZ V2.14!", "找到设备2 ：Rombex200ZOZ V2.14!",
                            "找到设备3 ：Rombex200ZOZ V2.14!"}));

    // Plugged in again, the unit is found with the others.
    ASSERT_EQ(f.units.Plug(1), "");
    f.form->Invoke([&] { f.form->BitBtnFindDevClick(); });
    ASSERT_TRUE(f.RunUntil([&] { return f.OnlineCount() == 4; }));
    // Plugged back, unit 2's port returns to channel 2, as at start-up.
    EXPECT_EQ(f.Channel(2).PortName, f.Port(1));
    EXPECT_TRUE(f.ui.shown.empty());
}

}  // namespace
