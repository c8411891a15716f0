// Demo mode without the view: the in-process units, the firmware file it
// keeps in their own folder (never beside the program, where a real unit's
// upgrade would find it), and what it leaves behind (nothing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "FormOnUnits.h"
#include "demo/DemoUnits.h"
#include "firmware/DemoFirmware.h"
#include "firmware/FirmwareFile.h"
#include "firmware/FirmwareFormat.h"
#include "firmware/FirmwareWriter.h"
#include "sim/SampleFirmware.h"
#include "serial/PortDiscovery.h"
#include "support/EventPump.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Reads the whole file as bytes; a missing or unreadable file gives an empty vector, because the
// failed stream's iterator starts at its end.
std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Only file names are kept, and sorted, so the result can be compared with a literal list whatever
// order the directory is iterated in.
std::vector<fs::path> FolderEntries(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Demo, FourUnitsOnlineWithAFirmwareFileOfTheirOwnAndNothingLeftBehind) {
    TempDir program;
    ScriptedUi ui;
    kit::EventQueue events;
    FixedClock clock;
    fs::path unitsFolder;
    std::vector<uint8_t> file;
    {
        // The inner scope ends the form first (declared later) and then the units, so the checks
        // after it see what their destructors left behind.
        demo::DemoUnits units(program.folder());
        EXPECT_EQ(units.FirmwareProblem(), "");
        unitsFolder = units.Units()->Dir();
        // Appending an empty element to the units' directory adds a trailing separator, so file
        // names can be joined to the folder by plain string concatenation.
        EXPECT_EQ(units.FirmwareFolder(), (unitsFolder / "").string());
        // Discovery is limited to the units' port pattern, so the form sees exactly the four demo
        // ports.
        app::MainFormEnv env{ui, events, clock, program.folder(), app::PortsMatching(events, units.PortPattern())};
        // The form is pointed at the units' folder, so the firmware it checks for is the file
        // written there.
        env.demoFirmwareFolder = units.FirmwareFolder();
        app::MainForm form(std::move(env));
        form.FormShow();
        const auto online = [&] {
            int count = 0;
            for (protocol::Channel& ch : form.AllChannels()) count += ch.ChannelOnline ? 1 : 0;
            return count;
        };
        EXPECT_TRUE(PumpUntil(
            events, [&] { form.ProcessEvents(); }, [&] { return online() == 4; }, kE2eTimeout));
        EXPECT_EQ(form.Controls.Ports.ComboBoxCOM.items().size(), 4u);
        // The streamed front() is evaluated only when the check fails, that is when shown is not
        // empty, so it never reads an empty vector.
        EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;  // no missing-firmware box
        EXPECT_TRUE(form.State.FirmwarePresent);
        // Read now: the file goes away with the units' folder when the scope ends.
        file = ReadFile(unitsFolder / app::kFirmwareFileName);
    }
    EXPECT_FALSE(fs::exists(unitsFolder));
    // Nothing beside the program but the log folder.
    EXPECT_EQ(FolderEntries(program.path()), (std::vector<fs::path>{"Log"}));

    // The firmware file was whole.
    ASSERT_GT(file.size(), firmware::kImageOffset + firmware::kFillerSize + firmware::kChecksumSize);
    // Six bytes are compared so that the version's terminating NUL is checked as well.
    EXPECT_EQ(std::string(file.begin() + firmware::kVersionOffset, file.begin() + firmware::kVersionOffset + 6),
              std::string("V2.14\0", 6));
    // The stored image's length is what remains after the header up to the image, the filler and
    // the trailing checksum are taken off.
    const size_t stored = file.size() - firmware::kImageOffset - firmware::kFillerSize - firmware::kChecksumSize;
    uint32_t sum = 0;
    // The checksum is little-endian: byte i lands at bit 8*i, so bytes 01 02 00 00 read as 0x0201.
    for (size_t i = 0; i < 4; ++i) sum |= uint32_t{file[firmware::ChecksumOffset(stored) + i]} << (8 * i);
    EXPECT_EQ(sum, firmware::FirmwareFileChecksum(file.data(), stored));
    // It is the file the program knows as the demo's (and the simulator
    // writes by default); another version or size is not.
    EXPECT_TRUE(firmware::IsDemoFirmware(firmware::LoadFirmwareFile(file.data(), file.size())));
    EXPECT_EQ(firmware::Fingerprint(firmware::LoadFirmwareFile(file.data(), file.size())),
              firmware::DemoFirmwareFingerprint());
    // The same version with one end and another version with another end are both built, so
    // neither the version alone nor the size alone makes a file count as the demo's.
    for (const auto& [version, end] : {std::pair<const char*, uint16_t>{"V2.14", 0x2800}, {"V2.15", 0x4800}}) {
        const std::vector<uint8_t> other = firmware::BuildFirmwareFile(sim::MakeSampleFirmware(version, end));
        EXPECT_FALSE(firmware::IsDemoFirmware(firmware::LoadFirmwareFile(other.data(), other.size()))) << version;
    }
}

TEST(Demo, TheProgramFolderIsLeftAlone) {
    TempDir program;
    const fs::path path = program.path() / app::kFirmwareFileName;
    // A file already beside the program, under the firmware file's name, which the demo units must
    // not replace.
    std::ofstream(path, std::ios::binary) << "an operator's own file";
    {
        demo::DemoUnits units(program.folder());
        EXPECT_EQ(units.FirmwareProblem(), "");
        EXPECT_TRUE(fs::exists(units.FirmwareFolder() + app::kFirmwareFileName));
    }
    const std::vector<uint8_t> kept = ReadFile(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "an operator's own file");
    // No form runs here, so the folder holds nothing but the operator's file.
    EXPECT_EQ(FolderEntries(program.path()), (std::vector<fs::path>{app::kFirmwareFileName}));

    // Called on the existing path, the writer reports AlreadyThere.
    EXPECT_EQ(demo::WriteFirmwareIfAbsent(path.string(), "V2.14").outcome, demo::FirmwareOutcome::AlreadyThere);
}

TEST(Demo, InProcessUnitsKeepTheirFirmwareInAFolderOfTheirOwn) {
    TempDir program;
    std::string folder;
    {
        demo::DemoUnits units(program.folder(), demo::DemoTransport::InProcess);
        EXPECT_EQ(units.FirmwareProblem(), "");
        folder = units.FirmwareFolder();
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(fs::exists(folder + app::kFirmwareFileName));
    }
    // The in-process units' folder is removed with them, and nothing was written beside the
    // program.
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(FolderEntries(program.path()).empty());
}

TEST(Demo, PortPatternTakesTheFolderNameLiterally) {
    TempDir base;
    const fs::path odd = base.path() / "a*b?[c]";
    fs::create_directory(odd);
    // If the pattern treated the folder name as a glob, this sibling would match too and add
    // ports, so the count below would fail.
    fs::create_directory(base.path() / "aXb!c");  // what the unescaped glob would also match
    const char* saved = std::getenv("TMPDIR");
    // The previous value is saved so it can be restored or unset after the test.
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("TMPDIR", odd.c_str(), 1);
    {
        demo::DemoUnits units(base.folder());
        const std::vector<std::string> ports = serial::ListFreePorts({units.PortPattern()});
        ASSERT_EQ(ports.size(), 4u) << units.PortPattern();
        // Ports come back in unit order, each one the path of that unit's terminal.
        for (int unit = 0; unit < 4; ++unit) EXPECT_EQ(ports[unit], units.Units()->PortPath(unit).string());
    }
    if (previous)
        setenv("TMPDIR", previous->c_str(), 1);
    else
        unsetenv("TMPDIR");
}

}  // namespace
