// Hot-plug over pseudo-terminals: a simulated unit pulled goes OFFLINE at
// once and is connected again when plugged back, without "连接设备";
// channels pinned to stable names keep their numbers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "ChipAndImage.h"
#include "FormOnUnits.h"
#include "app/ChipRecords.h"
#include "kit/Ini.h"
#include "protocol/ResultText.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr const char* kChip = "HC32F030K8TA";

bool AllIdle(app::MainForm& form) {
    for (protocol::Channel& ch : form.AllChannels())
        if (ch.Op.ChannelBusy) return false;
    return true;
}

TEST(HotPlugEndToEnd, PulledUnitGoesOfflineAndPluggedBackReconnectsOnItsChannel) {
    FormOnUnits f;
    f.Show();
    ASSERT_TRUE(f.RunUntil([&] { return f.OnlineCount() == 4; }));
    int left = 0, online = 0;
    const kit::Connection leaving = f.form->Signals.UnitLeft.connect([&](const protocol::Channel&) { ++left; });
    const kit::Connection coming = f.form->Signals.UnitOnline.connect([&](const protocol::Channel&) { ++online; });

    ASSERT_EQ(f.units.Unplug(1), "");
    ASSERT_TRUE(f.RunUntil([&] { return !f.Channel(2).ChannelOnline; }, std::chrono::seconds(1)));
    EXPECT_FALSE(f.Channel(2).PortOpen());
    EXPECT_EQ(left, 1);

    ASSERT_EQ(f.units.Plug(1), "");
    ASSERT_TRUE(f.RunUntil([&] { return f.Channel(2).ChannelOnline; }));
    EXPECT_EQ(online, 1);
    EXPECT_EQ(f.Channel(2).PortName, f.Port(1));
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(f.Channel(n).PortName, f.Port(n - 1)) << n;
    EXPECT_EQ(f.OnlineCount(), 4);
    EXPECT_TRUE(f.ui.shown.empty());
}

TEST(HotPlugEndToEnd, PinnedChannelStaysEmptyAndTheOthersKeepTheirNumbers) {
    FormOnUnits f;
    // A stable name for unit 1's socket, as udev makes them.
    const fs::path byPath = f.dir.path() / "by-path";
    fs::create_directory(byPath);
    const std::string pin = (byPath / "usb-0:2:1.0").string();
    fs::create_symlink(f.Port(1), pin);
    app::Settings settings;
    settings.Apply({kit::IniFileState::Read, kit::ParseIni("[ports]\nchannel2 = " + pin + "\n", "station.ini")},
                   app::SettingSource::StationFile);
    ASSERT_EQ(f.units.Unplug(1), "");

    f.Show(settings);
    ASSERT_TRUE(f.RunUntil([&] { return f.OnlineCount() == 3; }));
    EXPECT_FALSE(f.Channel(2).PortOpen());
    EXPECT_EQ(f.Channel(1).PortName, f.Port(0));
    EXPECT_EQ(f.Channel(3).PortName, f.Port(2));
    EXPECT_EQ(f.Channel(4).PortName, f.Port(3));

    // Channel 3's chip is recorded as channel 3's.
    ASSERT_TRUE(ChooseChip(*f.form, f.ui, kChip));
    const std::string hex = f.dir.folder() + "a.hex";
    WriteHexFile(hex, f.form->State.Image.FlashStart, 9000);
    ASSERT_TRUE(LoadObjectFile(*f.form, f.ui, hex));
    f.form->Invoke([&] { f.form->AutoSpdBtnClick(); });
    ASSERT_TRUE(f.RunUntil([&] { return AllIdle(*f.form); }));
    f.form->ChipRecords.Flush();
    std::string error;
    const auto file = app::ReadRecordsFile(f.dir.folder() + "Log/records-2024-05-17.csv", error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->Records.size(), 3u);
    for (const app::ChipRecord& record : file->Records) {
        EXPECT_TRUE(record.Good) << record.Message;
        if (record.Port == f.Port(2)) {
            EXPECT_EQ(record.Channel, 3);
        }
    }

    // Its unit plugged in, channel 2 takes it by the pin, resolved to the terminal.
    ASSERT_EQ(f.units.Plug(1), "");
    ASSERT_TRUE(f.RunUntil([&] { return f.Channel(2).ChannelOnline; }));
    EXPECT_EQ(f.Channel(2).PortName, pin);
    EXPECT_EQ(f.Channel(2).Port()->CommName(), fs::canonical(pin).string());
    EXPECT_EQ(f.Channel(3).PortName, f.Port(2));
    EXPECT_EQ(f.OnlineCount(), 4);
}

// A port another program holds is left out and named with its holder, and
// taken on the watch's next look once it is free.
TEST(HotPlugEndToEnd, APortHeldByAnotherProgramIsNamedAndTakenOnceFree) {
    FormOnUnits f;
    // Another holder of unit 2's port: a lock of its own (the program's
    // open refuses it, as it would another process's).
    const int holder = open(f.Port(1).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    f.Show();
    ASSERT_TRUE(f.RunUntil([&] { return f.OnlineCount() == 3; }));
    ASSERT_EQ(f.form->HeldPorts().size(), 1u);
    EXPECT_EQ(f.form->HeldPorts()[0].port, f.Port(1));
    int named = 0;
    for (const std::string& line : f.form->Controls.Log.InfoMemo.lines())
        named += line.find(f.Port(1) + ": in use by ") != std::string::npos;
    EXPECT_EQ(named, 1) << "once, though the start-up scans three times";

    close(holder);
    ASSERT_TRUE(f.RunUntil([&] { return f.OnlineCount() == 4; }, std::chrono::seconds(5)));
    EXPECT_EQ(f.Channel(4).PortName, f.Port(1));
    EXPECT_TRUE(f.form->HeldPorts().empty());
}

}  // namespace
