// Chip records that cannot be written, in the window's model: the failure
// shown once, the records waiting with the warning line saying how many,
// the commands that make chips refused (records/stopWhenUnwritable) until
// the retry timer writes them, in order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/MainForm.h"
#include "app/ProductionStats.h"
#include "protocol/OperationState.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A form with channel 1 online, a chip and an image, settings from a
// station file.
struct Station {
    // Declared before log, which is initialised from dir.path(). Members initialise in declaration
    // order, so moving log above dir would read an unbuilt object.
    testing_support::TempDir dir;
    testing_support::ScriptedUi ui;
    kit::EventQueue events;
    testing_support::FixedClock clock;
    // Handed to MemoryPorts(ports) when the form is built; the constructor's loop then opens each
    // port not yet open.
    std::array<testing_support::MemoryPort*, 4> ports{};
    std::unique_ptr<app::MainForm> form;
    fs::path log = dir.path() / "Log";

    // The text goes into station.ini, and only that file is loaded. An empty text gives an empty
    // station file, so every setting keeps its default.
    explicit Station(const std::string& stationText = {}) {
        const std::string station = (dir.path() / "station.ini").string();
        std::ofstream(station, std::ios::binary) << stationText;
        app::MainFormEnv env{ui, events, clock, dir.folder(), testing_support::MemoryPorts(ports)};
        env.settings = app::LoadSettings(app::SettingsFiles{"", station, ""});
        form = std::make_unique<app::MainForm>(std::move(env));
        form->FormShow();
        for (auto* port : ports)
            if (!port->IsOpen()) port->OpenPort();
        protocol::Channel& ch = form->Channel(protocol::ChannelNumber(1));
        ch.ChannelOnline = true;
        ch.PortName = "/dev/ttyUSB0";
        form->State.ChipName = "HC32F460";
        form->State.Image.ChipSelected = true;
        form->State.Image.ImageLoaded = true;
        form->State.Image.FlashSizeKB = 16;
        form->State.Image.FlashEnd = 16 * 1024 - 1;
        // The clock at 1000 ms lets ChipEnded subtract a duration tag without going below zero.
        // Clearing ui.shown leaves each test only its own messages to count.
        clock.elapsedMs = 1000;
        ui.shown.clear();
    }
    void Settle() {
        // The flush comes first so the records thread has posted its reports before ProcessEvents
        // runs them on the window's turn.
        form->ChipRecords.Flush();
        form->ProcessEvents();
    }
    // A chip whose program step ended on channel 1.
    void ChipEnded(int durationTag) {
        // The start time is the clock minus the tag, so the recorded duration equals the tag: tag
        // 2 gives 2 ms.
        form->ChipRecords.Started(protocol::ChannelNumber(1), clock.elapsedMs - durationTag, "");
        protocol::OperationEnd end;
        // A program step's end is what makes a chip record here.
        end.State = protocol::StateProgram;
        form->RecordOperationEnd(form->Channel(protocol::ChannelNumber(1)), end);
    }
    size_t LogLines(const std::string& part) const {
        const auto& lines = form->Controls.Log.InfoMemo.lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&part](const std::string& line) {
            return line.find(part) != std::string::npos;
        }));
    }
    // A read-only records folder (for root, which writes anyway, a file
    // where the folder should be).
    void MakeUnwritable() {
        // Clears whatever stands at the log path first, since root needs a plain file where other
        // users need a folder.
        fs::remove_all(log);
        if (::geteuid() == 0) {
            std::ofstream(log) << "not a folder";
        } else {
            fs::create_directory(log);
            ::chmod(log.c_str(), 0555);
        }
    }
    void MakeWritable() {
        if (::geteuid() == 0) {
            fs::remove(log);
            fs::create_directory(log);
        } else {
            ::chmod(log.c_str(), 0755);
        }
    }
};

TEST(RecordsWaiting, StartsAreRefusedUntilTheWaitingRecordsAreWritten) {
    Station s;
    s.MakeUnwritable();
    // Three chips with durations 1, 2 and 3 ms, the order tags checked in the CSV file at the end.
    for (int i = 1; i <= 3; ++i) s.ChipEnded(i);
    s.Settle();
    EXPECT_EQ(s.ui.texts("error").size(), 1u) << "the failure is shown once";
    EXPECT_EQ(s.form->ChipRecords.Waiting(), 3u);
    EXPECT_EQ(s.form->Warnings.Shown(), "Chip records cannot be written: records waiting: 3");
    EXPECT_TRUE(s.form->Controls.Status.WarningLine.visible());

    // With records waiting and stopWhenUnwritable left at its default, the programming command
    // starts no channel and shows a second error.
    const app::CommandResult refused = s.form->SpdBtnProgClick();
    EXPECT_EQ(refused.Why, app::NotStarted::RecordsWaiting);
    EXPECT_FALSE(s.form->AnyChannelBusy());
    ASSERT_EQ(s.ui.texts("error").size(), 2u);
    EXPECT_NE(s.ui.texts("error")[1].find("No new chips are started"), std::string::npos) << s.ui.texts("error")[1];
    EXPECT_TRUE(s.form->SpdBtnDownLoadClick().Why == app::NotStarted::RecordsWaiting);

    // The retry timer: nothing before 5 s, then the records go out.
    s.form->Timer1Timer();
    s.MakeWritable();
    // The clock still stands at 1000 ms from setup. At 5000 ms, 4 s later, the timer does not
    // retry; at 6500 ms, 5.5 s later, it does.
    s.clock.elapsedMs += 4000;
    s.form->Timer1Timer();
    s.Settle();
    EXPECT_EQ(s.form->ChipRecords.Waiting(), 3u) << "not yet retried";
    s.clock.elapsedMs += 1500;
    s.form->Timer1Timer();
    s.Settle();
    EXPECT_EQ(s.form->ChipRecords.Waiting(), 0u);
    // An empty warning means the warning line has nothing to show once no record waits.
    EXPECT_EQ(s.form->Warnings.Shown(), "");
    EXPECT_EQ(s.LogLines("3 records that waited are written"), 1u);
    std::string error;
    const auto file = app::ReadRecordsFile(s.dir.folder() + "Log/records-2024-05-17.csv", error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->Records.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(file->Records[i].DurationMs, static_cast<int64_t>(i + 1)) << "in order";

    const app::CommandResult started = s.form->SpdBtnProgClick();
    EXPECT_TRUE(started.AnyStarted()) << static_cast<int>(started.Why);
}

TEST(RecordsWaiting, WithTheSettingOffProductionGoesOn) {
    // With the setting off, the record still waits and the warning still shows, but starting chips
    // is allowed.
    Station s("[records]\nstopWhenUnwritable = no\n");
    s.MakeUnwritable();
    s.ChipEnded(1);
    s.Settle();
    EXPECT_EQ(s.form->ChipRecords.Waiting(), 1u);
    EXPECT_NE(s.form->Warnings.Shown(), "");
    EXPECT_TRUE(s.form->SpdBtnProgClick().AnyStarted());
    // The folder's mode is restored before the Station and its temp folder are destroyed.
    s.MakeWritable();
}

}  // namespace
