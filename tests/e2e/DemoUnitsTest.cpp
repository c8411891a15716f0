// Demo mode without the view: the in-process units, the firmware file it
// leaves beside the program, and what it leaves behind (nothing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "FormOnUnits.h"
#include "demo/DemoUnits.h"
#include "firmware/FirmwareFormat.h"
#include "serial/PortDiscovery.h"
#include "support/EventPump.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<fs::path> FolderEntries(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Demo, FourUnitsOnlineWithAFirmwareFileAndNothingLeftBehind) {
    TempDir program;
    ScriptedUi ui;
    kit::EventQueue events;
    FixedClock clock;
    fs::path unitsFolder;
    {
        demo::DemoUnits units(program.folder());
        EXPECT_EQ(units.FirmwareProblem(), "");
        unitsFolder = units.Units()->Dir();
        app::MainForm form(
            app::MainFormEnv{ui, events, clock, program.folder(), app::PortsMatching(events, units.PortPattern())});
        form.FormShow();
        const auto online = [&] {
            int count = 0;
            for (protocol::Channel& ch : form.AllChannels()) count += ch.ChannelOnline ? 1 : 0;
            return count;
        };
        EXPECT_TRUE(PumpUntil(
            events, [&] { form.ProcessEvents(); }, [&] { return online() == 4; }, kE2eTimeout));
        EXPECT_EQ(form.Controls.Ports.ComboBoxCOM.items().size(), 4u);
        EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;  // no missing-firmware box
    }
    EXPECT_FALSE(fs::exists(unitsFolder));

    // The firmware file, whole, and nothing else beside it but the log folder.
    EXPECT_EQ(FolderEntries(program.path()), (std::vector<fs::path>{"Log", app::kFirmwareFileName}));
    const std::vector<uint8_t> file = ReadFile(program.path() / app::kFirmwareFileName);
    ASSERT_GT(file.size(), firmware::kImageOffset + firmware::kFillerSize + firmware::kChecksumSize);
    EXPECT_EQ(std::string(file.begin() + firmware::kVersionOffset, file.begin() + firmware::kVersionOffset + 6),
              std::string("V2.14\0", 6));
    const size_t stored = file.size() - firmware::kImageOffset - firmware::kFillerSize - firmware::kChecksumSize;
    uint32_t sum = 0;
    for (size_t i = 0; i < 4; ++i) sum |= uint32_t{file[firmware::ChecksumOffset(stored) + i]} << (8 * i);
    EXPECT_EQ(sum, firmware::FirmwareFileChecksum(file.data(), stored));
}

TEST(Demo, AnExistingFirmwareFileIsKept) {
    TempDir program;
    const fs::path path = program.path() / app::kFirmwareFileName;
    std::ofstream(path, std::ios::binary) << "an operator's own file";
    {
        demo::DemoUnits units(program.folder());
        EXPECT_EQ(units.FirmwareProblem(), "");
    }
    const std::vector<uint8_t> kept = ReadFile(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "an operator's own file");
    EXPECT_EQ(FolderEntries(program.path()), (std::vector<fs::path>{app::kFirmwareFileName}));

    EXPECT_EQ(demo::WriteFirmwareIfAbsent(path.string(), "V2.14").outcome, demo::FirmwareOutcome::AlreadyThere);
}

TEST(Demo, AFolderThatCannotTakeTheFileIsReportedAndTheUnitsStillRun) {
    TempDir program;
    demo::DemoUnits units(program.folder() + "missing/");
    EXPECT_NE(units.FirmwareProblem().find("cannot create"), std::string::npos) << units.FirmwareProblem();
    EXPECT_EQ(serial::ListFreePorts({units.PortPattern()}).size(), 4u);
}

TEST(Demo, PortPatternTakesTheFolderNameLiterally) {
    TempDir base;
    const fs::path odd = base.path() / "a*b?[c]";
    fs::create_directory(odd);
    fs::create_directory(base.path() / "aXb!c");  // what the unescaped glob would also match
    const char* saved = std::getenv("TMPDIR");
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("TMPDIR", odd.c_str(), 1);
    {
        demo::DemoUnits units(base.folder());
        const std::vector<std::string> ports = serial::ListFreePorts({units.PortPattern()});
        ASSERT_EQ(ports.size(), 4u) << units.PortPattern();
        for (int unit = 0; unit < 4; ++unit) EXPECT_EQ(ports[unit], units.Units()->PortPath(unit).string());
    }
    if (previous)
        setenv("TMPDIR", previous->c_str(), 1);
    else
        unsetenv("TMPDIR");
}

}  // namespace
