// The production figures of a small records file; where the program folder
// is, and what an installed program says at start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "FirmwareTestFile.h"
#include "app/MainForm.h"
#include "app/ProductionStats.h"
#include "app/ProgramFolder.h"
#include "app/RecordsWriter.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Eight data rows follow the header. Channel 1 has two automatic runs around a failed blank check,
// channel 2 has two unit runs, and channel 9 has a row the reader skips. Channel 4 has one passed
// blank check on a line ending in LF alone, and a last line is cut short. The quoted message keeps
// a comma inside one field.
constexpr const char* kRecords =
    "time,channel,port,unit,chip,operation,image,flash_crc,flash_sum,serial,result,result_code,message,duration_ms\r\n"
    "2024-05-17T08:10:00+08:00,1,/dev/ttyUSB0,U,HC32F460,auto,a.hex,0x0001,0x0002,,OK,0,ok,900\r\n"
    "2024-05-17T08:15:00+08:00,1,/dev/ttyUSB0,U,HC32F460,blank,a.hex,0x0001,0x0002,,NG,12,not blank,90\r\n"
    "2024-05-17T08:20:00+08:00,1,/dev/ttyUSB0,U,HC32F460,auto,a.hex,0x0001,0x0002,,NG,44,\"bad, very\",900\r\n"
    "2024-05-17T09:05:00+08:00,2,/dev/ttyUSB1,U,HC32F460,unit,a.hex,0x0001,0x0002,,OK,6,Successed!,900\r\n"
    "2024-05-17T09:06:00+08:00,2,/dev/ttyUSB1,U,HC32F460,unit,a.hex,0x0001,0x0002,,OK,6,Successed!,900\r\n"
    "2024-05-17T09:07:00+08:00,9,/dev/ttyUSB1,U,HC32F460,unit,a.hex,0x0001,0x0002,,OK,6,Successed!,900\r\n"
    "2024-05-17T23:59:59+08:00,4,/dev/ttyUSB3,U,HC32F460,blank,a.hex,0x0001,0x0002,,OK,0,ok,1\n"
    "2024-05-17T23:59:59+08:00,4,/dev/ttyUSB3,U,HC32F4";  // cut off by a power loss

TEST(ProductionStats, FiguresOfASmallRecordsFile) {
    testing_support::TempDir dir;
    const std::string path = dir.folder() + "records-2024-05-17.csv";
    std::ofstream(path, std::ios::binary) << kRecords;
    std::string error;
    const auto file = app::ReadRecordsFile(path, error);
    ASSERT_TRUE(file) << error;
    // Six of the eight rows are read. The two bad rows are counted in SkippedRows instead of
    // failing the whole read.
    EXPECT_EQ(file->Records.size(), 6u);
    EXPECT_EQ(file->SkippedRows, 2u) << "channel 9 and the cut-off line";
    // The blank checks, the failed one on a programmed chip between two
    // automatic runs, count apart and leave the yield alone.
    const app::ProductionFigures f = app::Summarise(file->Records);
    EXPECT_EQ(f.Channels[0].Good, 1u);
    EXPECT_EQ(f.Channels[0].Failed, 1u);
    // Yield counts production runs only. Channel 1 has one OK and one NG auto run, so 1 of 2 gives
    // 50%.
    EXPECT_DOUBLE_EQ(f.Channels[0].YieldPercent(), 50.0);
    EXPECT_EQ(f.Channels[1].Good, 2u);
    EXPECT_EQ(f.Channels[2].Chips(), 0u);
    // Channel 3 has no rows, and a channel with no chips reports 0% instead of dividing by zero.
    EXPECT_DOUBLE_EQ(f.Channels[2].YieldPercent(), 0.0);
    // Channel 4's only row is a blank check, so it counts no chips.
    EXPECT_EQ(f.Channels[3].Chips(), 0u);
    EXPECT_EQ(f.Total.Good, 3u);
    EXPECT_EQ(f.Total.Failed, 1u);
    // Over the production rows, 3 good of 4 chips gives 75%.
    EXPECT_DOUBLE_EQ(f.Total.YieldPercent(), 75.0);
    // Hours come from the local time written in each stamp. Hour 8 has the 08:10 and 08:20 auto
    // runs but not the 08:15 blank check. Hour 9 has the 09:05 and 09:06 unit runs, since channel
    // 9's 09:07 row was skipped. The 23:59 blank check leaves hour 23 empty.
    EXPECT_EQ(f.ChipsPerHour[8], 2u);
    EXPECT_EQ(f.ChipsPerHour[9], 2u);
    EXPECT_EQ(f.ChipsPerHour[23], 0u);
    // The only non-production operation here is blank, holding channel 4's pass and channel 1's
    // failure.
    ASSERT_EQ(f.OtherOperations.size(), 1u);
    EXPECT_EQ(f.OtherOperations.at("blank").Good, 1u);
    EXPECT_EQ(f.OtherOperations.at("blank").Failed, 1u);
    const std::string text = app::FiguresText(f);
    // The first 51 characters are channel 1's line in fixed-width columns, with the yield to one
    // decimal place.
    EXPECT_EQ(text.substr(0, 51), "channel 1 good      1  failed      1  yield  50.0%\n");
    EXPECT_NE(text.find("total     good      3  failed      1  yield  75.0%\n"
                        "blank     good      1  failed      1  (not in the yield)\n"),
              std::string::npos)
        << text;

    // Which operations make chips.
    for (const char* op : {"auto", "program", "unit"}) EXPECT_TRUE(app::IsProductionOperation(op)) << op;
    for (const char* op : {"blank", "erase", "verify", "protect", ""})
        EXPECT_FALSE(app::IsProductionOperation(op)) << op;

    // A missing file returns nothing and puts its path in the error text.
    EXPECT_FALSE(app::ReadRecordsFile(dir.folder() + "none.csv", error));
    EXPECT_NE(error.find("none.csv"), std::string::npos);
}

// The statistics window's day: a day file written before the database
// existed and records written to both, each chip counted once.
TEST(ProductionStats, ADayCountsTheDatabaseAndTheOlderFileOnce) {
    testing_support::TempDir dir;
    std::ofstream(dir.folder() + "records-2024-05-17.csv", std::ios::binary) << kRecords;
    app::RecordsWriter writer;
    app::ChipRecord chip;
    chip.Time = "2024-05-17T10:00:00+08:00";
    chip.Channel = 3;
    chip.Operation = "auto";
    chip.Good = true;
    for (int i = 0; i < 2; ++i) ASSERT_FALSE(writer.Write(dir.folder(), chip).failure);
    chip.Time = "2024-05-18T10:00:00+08:00";
    ASSERT_FALSE(writer.Write(dir.folder(), chip).failure);  // another day

    // The given stamp picks the day, so the record written for 2024-05-18 is left out.
    const app::ProductionFigures f = app::DayFigures(dir.folder(), "2024-05-17T12:00:00+08:00");
    // The file's 3 good chips plus the two written ones make 5. Counting the written chips from
    // both the database and the day file would give 7.
    EXPECT_EQ(f.Total.Good, 5u);
    EXPECT_EQ(f.Total.Failed, 1u);
    EXPECT_EQ(f.Channels[2].Good, 2u);
    EXPECT_EQ(f.ChipsPerHour[10], 2u);
}

TEST(ProgramFolder, BesideAWritableExecutableElseTheDataFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX-only: installs under /usr and XDG data folders (Windows: test_windows)";
#endif
    testing_support::TempDir dir;
    const std::string data = dir.folder() + "data";
    const std::string home = dir.folder() + "home";
    // Builds an environment lookup that answers only XDG_DATA_HOME and HOME, where a null value
    // means unset.
    const auto env = [&](const char* xdg, const char* homeValue) {
        return [=](const char* name) -> const char* {
            if (std::strcmp(name, "XDG_DATA_HOME") == 0) return xdg;
            if (std::strcmp(name, "HOME") == 0) return homeValue;
            return nullptr;
        };
    };
    fs::create_directory(dir.path() / "bin");
    // A writable folder under the temporary directory keeps the program folder beside the
    // executable, with a trailing slash added.
    const app::ProgramPlace here = app::ChooseProgramFolder(dir.folder() + "bin", env(data.c_str(), home.c_str()));
    EXPECT_EQ(here.Folder, dir.folder() + "bin/");
    EXPECT_TRUE(here.BesideExecutable());

    // Installed: never beside /usr/bin, whoever runs it.
    const app::ProgramPlace installed = app::ChooseProgramFolder("/usr/bin", env(data.c_str(), home.c_str()));
    // Under /usr/bin the folder becomes a rombexzoz subfolder of the data folder, created on the
    // spot. The executable's own folder is still reported.
    EXPECT_EQ(installed.Folder, data + "/rombexzoz/");
    EXPECT_EQ(installed.ExecutableFolder, "/usr/bin/");
    EXPECT_TRUE(fs::is_directory(installed.Folder));

    // XDG_DATA_HOME unset or relative: ~/.local/share.
    for (const char* xdg : {static_cast<const char*>(nullptr), "relative/data"})
        EXPECT_EQ(app::ChooseProgramFolder("/usr/bin", env(xdg, home.c_str())).Folder,
                  home + "/.local/share/rombexzoz/");
    // Nowhere to go: beside the executable after all.
    EXPECT_EQ(app::ChooseProgramFolder("/usr/bin", env(nullptr, nullptr)).Folder, "/usr/bin/");
}

TEST(ProgramFolder, InstalledStartUpNamesTheFolderAndFindsFirmwareBesideTheExecutable) {
    testing_support::TempDir data, bin;
    testing_support::PutFirmwareFile(bin.folder(), testing_support::FirmwareFileBytes("V2.14"));
    testing_support::ScriptedUi ui;
    kit::EventQueue events;
    testing_support::FixedClock clock;
    app::PortSource ports = testing_support::NoPorts();
    ports.NoPortHint = [] { return std::string("No serial port found: not in dialout"); };
    // The program folder is data and the executable folder is bin, so start-up has to look for the
    // firmware file in bin.
    app::MainForm form({ui, events, clock, data.folder(), std::move(ports), bin.folder()});
    form.FormShow();
    const auto& lines = form.Controls.Log.InfoMemo.lines();
    ASSERT_GE(lines.size(), 4u);
    // The third log line names the program folder; the stamp comes from the fixed clock.
    EXPECT_EQ(lines[2], "> 14:03:59 Program folder (Log, records, firmware file): " + data.folder());
    EXPECT_TRUE(form.State.FirmwarePresent);
    // Finding the firmware shows no message box.
    EXPECT_TRUE(ui.texts("message").empty());
    // With no ports, the last log line is the hint the port source gives.
    EXPECT_EQ(lines.back(), "> 14:03:59 No serial port found: not in dialout");
    // Start-up creates Log inside the program folder, not beside the executable.
    EXPECT_TRUE(fs::is_directory(data.path() / "Log"));
}

}  // namespace
