// The units' firmware upgrade against simulated units over real
// pseudo-terminals: by the menu on two units at once, and by itself at
// start-up for a unit older than the file.
#include <gtest/gtest.h>

#include "FormOnUnits.h"
#include "protocol/Identification.h"
#include "protocol/OperationState.h"

namespace {

using namespace testing_support;

std::string UnitVersion(FormOnUnits& job, int unit) {
    std::string version;
    job.units.Inspect(unit, [&](const sim::Unit& u) { version = u.Version(); });
    return version;
}

bool AllIdle(FormOnUnits& job) {
    for (protocol::Channel& ch : job.form->AllChannels())
        if (ch.Op.ChannelBusy) return false;
    return true;
}

TEST(FirmwareUpgrade, TwoUnitsAtOnceByTheMenu) {
    sim::SimulatorOptions options;
    options.units = 2;
    options.version = "V2.14";
    FormOnUnits job(options);
    job.Show();
    ASSERT_TRUE(job.RunUntil([&] { return job.OnlineCount() == 2; }));
    // Both at the file's version: the menu upgrades them anyway. Make the
    // units report an older one so the restart shows they took the image.
    ASSERT_EQ(job.units.SetVersion(0, "V1.00"), "");
    ASSERT_EQ(job.units.SetVersion(1, "V1.00"), "");
    job.form->Controls.Menus.DoFirmwareUpgrade1.click();
    EXPECT_TRUE(job.Channel(1).Op.ChannelBusy);
    EXPECT_TRUE(job.Channel(2).Op.ChannelBusy);
    ASSERT_TRUE(job.RunUntil([&] { return AllIdle(job); }));
    // No answer to the restart is awaited: the units boot the image on their own time.
    EXPECT_TRUE(job.RunUntil([&] { return UnitVersion(job, 0) == "V2.14" && UnitVersion(job, 1) == "V2.14"; }));
    for (int n : {1, 2}) {
        EXPECT_EQ(job.Channel(n).Op.ResultCode, 0) << n;
        EXPECT_EQ(job.Gauge(n).foreColour(), kit::kBlue) << n;
        EXPECT_EQ(UnitVersion(job, n - 1), "V2.14") << n;
    }
    int completed = 0;
    for (const std::string& line : job.form->Controls.Log.InfoMemo.lines())
        completed += line.find("Firmware 1 Upgrade Completed!") != std::string::npos ||
                     line.find("Firmware 2 Upgrade Completed!") != std::string::npos;
    EXPECT_EQ(completed, 2);
}

TEST(FirmwareUpgrade, OlderUnitIsUpgradedAtStartUpAndComesBackWithTheNewVersion) {
    FormOnUnits job;
    ASSERT_EQ(job.units.SetVersion(2, "V2.13"), "");
    job.Show();
    ASSERT_TRUE(job.RunUntil([&] { return job.OnlineCount() == 4 && AllIdle(job); }));
    EXPECT_EQ(job.Channel(3).Op.ResultCode, 0);
    EXPECT_TRUE(job.RunUntil([&] { return UnitVersion(job, 2) == "V2.14"; }));
    EXPECT_EQ(job.Channel(1).Op.ChannelState, protocol::StateIdle);  // the others were not touched
    const auto lines = job.SearchLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "找到设备3 ：Rombex200ZOZ V2.13!"), 0);

    // Asked again, the unit answers with the file's version and is connected.
    job.form->BitBtnFindDevClick();
    ASSERT_TRUE(job.RunUntil([&] { return job.OnlineCount() == 4; }));
    const auto again = job.SearchLines();
    EXPECT_NE(std::find(again.begin(), again.end(), "找到设备3 ：Rombex200ZOZ V2.14!"), again.end());
}

// The demo's firmware file beside the program (left by an older --demo) is
// the simulated units' image: a real unit older than it is not upgraded
// with it, and comes online as it is.
TEST(FirmwareUpgrade, TheDemosFirmwareFileBesideTheProgramUpgradesNoUnit) {
    FormOnUnits job;  // the demo's file beside the program
    ASSERT_EQ(job.units.SetVersion(2, "V2.13"), "");
    job.form = std::make_unique<app::MainForm>(
        app::MainFormEnv{job.ui, job.events, job.clock, job.dir.folder(),
                         app::PortsMatching(job.events, job.units.Dir().string() + "/" + sim::kPortPrefix + "*")});
    job.form->FormShow();
    ASSERT_TRUE(job.RunUntil([&] { return job.OnlineCount() == 4; }));
    EXPECT_TRUE(AllIdle(job));
    EXPECT_EQ(UnitVersion(job, 2), "V2.13");
    const auto lines = job.SearchLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "找到设备3 ：Rombex200ZOZ V2.13!"), lines.end());
    int refused = 0;
    for (const std::string& line : job.form->Controls.Log.InfoMemo.lines())
        refused += line.find("编程器3 : not upgraded: \"RombexZOZ.RFW\" is the firmware of --demo's simulated units") !=
                   std::string::npos;
    EXPECT_EQ(refused, 1);
}

TEST(FirmwareUpgrade, UnitRefusingABlockIsNotRestarted) {
    FormOnUnits job;
    job.Show();
    ASSERT_TRUE(job.RunUntil([&] { return job.OnlineCount() == 4; }));
    std::string error;
    const auto fault = sim::ParseFault("code=0x23", "0xB7", error);
    ASSERT_TRUE(fault) << error;
    ASSERT_EQ(job.units.AddFault(0, *fault), "");
    ASSERT_EQ(job.units.SetVersion(0, "V1.00"), "");
    job.form->Controls.Menus.DoFirmwareUpgrade1.click();
    ASSERT_TRUE(job.RunUntil([&] { return AllIdle(job); }));
    EXPECT_EQ(job.Channel(1).Op.ResultCode, 0x23);
    EXPECT_EQ(job.Gauge(1).foreColour(), kit::kRed);
    EXPECT_EQ(UnitVersion(job, 0), "V1.00");  // never restarted into a partial image
    EXPECT_EQ(job.Channel(2).Op.ResultCode, 0);
}

}  // namespace
