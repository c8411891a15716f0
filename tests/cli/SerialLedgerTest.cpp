// Serial numbers from the station's ledger, end to end: the command line
// against simulated units, run again, killed with SIGKILL at random
// moments and restarted. Every chip that received its serial bytes holds a
// number no other chip holds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "RunCli.h"
#include "image/IntelHex.h"
#include "sim/Simulator.h"
#include "support/TempDir.h"

namespace {

using cli_test::RunCli;

constexpr const char* kChip = "HC32F030K8TA";  // 64 KB: the serial at 0xFF00 is in the last block
constexpr uint32_t kSerialAt = 0xFF00;

struct Station {
    testing_support::TempDir dir;
    sim::Simulator units{Options(dir)};
    std::string exe;
    std::string hex;

    Station() {
        units.Start();
        exe = (dir.path() / "rombexzoz-cli").string();
        std::filesystem::copy_file(cli_test::CliBeside(), exe);
        std::vector<uint8_t> data(9000);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 >> 3);
        hex = (dir.path() / "LINE-A.hex").string();
        std::ofstream(hex) << image::WriteIntelHex(data, 0, 0, data.size() - 1);
    }
    static sim::SimulatorOptions Options(const testing_support::TempDir& dir) {
        sim::SimulatorOptions o;
        o.dir = dir.path() / "units";
        return o;
    }
    std::string Pattern() const { return units.Dir().string() + "/" + sim::kPortPrefix + "*"; }

    cli_test::CliRun Run(std::vector<std::string> serialOptions,
                         std::optional<std::chrono::milliseconds> killAfter = std::nullopt) {
        std::vector<std::string> args{"run", "auto", "--chip", kChip, "--image", hex, "--ports", Pattern(), "--json"};
        args.insert(args.end(), serialOptions.begin(), serialOptions.end());
        return RunCli(args, exe, killAfter);
    }

    // The serial number in each socket's chip (least significant byte
    // first), when its block was programmed; then each socket gets a fresh
    // blank chip.
    std::vector<uint32_t> TakeChips() {
        std::vector<uint32_t> numbers;
        for (int unit = 0; unit < 4; ++unit) {
            std::vector<uint8_t> flash;
            units.Inspect(unit, [&](const sim::Unit& u) {
                if (u.Chip()) flash = u.Chip()->Flash();
            });
            if (flash.size() >= kSerialAt + 4) {
                const uint32_t n = flash[kSerialAt] | flash[kSerialAt + 1] << 8 | flash[kSerialAt + 2] << 16 |
                                   static_cast<uint32_t>(flash[kSerialAt + 3]) << 24;
                if (n != 0xFFFFFFFF) numbers.push_back(n);
            }
            units.Remove(unit);
            units.Insert(unit);
        }
        return numbers;
    }
};

std::vector<std::string> Serial(const std::string& start) {
    return {"--serial-start", start, "--serial-address", "0xFF00"};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The same command run again and again, some runs killed with SIGKILL at a
// random moment (while the units download, erase, program): no number
// ever reaches two chips.
TEST(SerialLedger, KilledAndRestartedRunsNeverRepeatANumber) {
    Station s;
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> killAt(20, 600);
    std::vector<uint32_t> chips;
    int killed = 0;
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        std::optional<std::chrono::milliseconds> kill;
        if (round % 3 != 0) kill = std::chrono::milliseconds(killAt(random));
        const auto run = s.Run(Serial("0x1000"), kill);
        if (run.status == 128 + 9) ++killed;
        if (!kill) EXPECT_EQ(run.status, 0) << run.err << run.out;
        const std::vector<uint32_t> taken = s.TakeChips();
        chips.insert(chips.end(), taken.begin(), taken.end());
    }
    const std::set<uint32_t> distinct(chips.begin(), chips.end());
    std::printf("serial trial (seed %u): %zu runs killed, %zu chips with a serial, %zu distinct numbers\n", seed,
                static_cast<size_t>(killed), chips.size(), distinct.size());
    EXPECT_EQ(distinct.size(), chips.size());
    EXPECT_GE(chips.size(), 20u);  // the five whole runs' chips at least
    for (const uint32_t n : chips) EXPECT_GE(n, 0x1000u);

    // The ledger lists the series the image named, every number taken.
    const auto serials = RunCli({"serials", "--json"}, s.exe);
    EXPECT_EQ(serials.status, 0) << serials.err;
    EXPECT_TRUE(Has(serials.out, R"("series":"LINE-A.hex")")) << serials.out;
}

// One start is one counter: the four chips of a run take four numbers, and
// the next run goes on after them.
TEST(SerialLedger, OneStartIsOneCounterThatGoesOn) {
    Station s;
    ASSERT_EQ(s.Run(Serial("0x2000")).status, 0);
    std::vector<uint32_t> first = s.TakeChips();
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<uint32_t>{0x2000, 0x2001, 0x2002, 0x2003}));
    const auto again = s.Run(Serial("0x2000"));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Has(again.out, "series LINE-A.hex: next 0x00002004")) << again.out;
    std::vector<uint32_t> second = s.TakeChips();
    std::sort(second.begin(), second.end());
    EXPECT_EQ(second, (std::vector<uint32_t>{0x2004, 0x2005, 0x2006, 0x2007}));
}

// What the ledger refuses, before anything is sent (exit 2).
TEST(SerialLedger, RefusedSchemesSendNothing) {
    Station s;
    ASSERT_EQ(s.Run(Serial("0x3000")).status, 0);
    s.TakeChips();
    const struct {
        std::vector<std::string> options;
        const char* says;
    } cases[] = {
        // a different start inside the numbers taken: the next free one named
        {Serial("0x3001"), "0x00003004"},
        {Serial("5,5,6,7"), "5"},
        {{"--serial-start", "0x10", "--serial-address", "0xFF00", "--serial-step", "0"}, "step"},
        {{"--serial-start", "0x10", "--serial-address", "0xFF00", "--serial-step", "65536"}, "65536"},
        // another series over the numbers LINE-A.hex took
        {{"--serial-start", "0x3000", "--serial-address", "0xFF00", "--serial-series", "OTHER"}, "LINE-A.hex"},
        // the same series with another step
        {{"--serial-start", "0x3000", "--serial-address", "0xFF00", "--serial-step", "2"}, "step"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[1]);
        const auto run = s.Run(c.options);
        EXPECT_EQ(run.status, 2) << run.err << run.out;
        EXPECT_TRUE(Has(run.err, c.says)) << run.err;
        EXPECT_FALSE(Has(run.out, R"("event":"end")")) << "nothing started";
        EXPECT_TRUE(s.TakeChips().empty());
    }
    // Confirmed, the other series runs.
    const auto forced =
        s.Run({"--serial-start", "0x5000", "--serial-address", "0xFF00", "--serial-step", "2", "--serial-force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
}

// A series with a last number: the chips beyond it are refused, and a used
// up series sends nothing.
TEST(SerialLedger, ASeriesEndsAtItsLastNumber) {
    Station s;
    std::vector<std::string> options = Serial("0x4000");
    options.insert(options.end(), {"--serial-last", "0x4005"});
    ASSERT_EQ(s.Run(options).status, 0);
    EXPECT_EQ(s.TakeChips().size(), 4u);
    const auto two = s.Run(options);
    EXPECT_EQ(std::count(two.out.begin(), two.out.end(), '\n') > 0, true);
    std::vector<uint32_t> last = s.TakeChips();
    std::sort(last.begin(), last.end());
    EXPECT_EQ(last, (std::vector<uint32_t>{0x4004, 0x4005})) << two.out;
    EXPECT_TRUE(Has(two.out, "no serial number")) << two.out;
    const auto none = s.Run(options);
    EXPECT_EQ(none.status, 2) << none.out;
    EXPECT_TRUE(Has(none.err, "used up")) << none.err;
    EXPECT_TRUE(s.TakeChips().empty());
}

}  // namespace

namespace {

// A list file: each line goes into one chip, in order, across runs; a list
// whose used lines changed is refused; a secret list's values never reach
// the output.
TEST(SerialLedger, AListFileGivesEachLineOnce) {
    Station s;
    const std::string list = (s.dir.path() / "macs.txt").string();
    std::ofstream(list) << "# MAC addresses\n"
                           "00:11:22:33:44:01\n00:11:22:33:44:02\n00:11:22:33:44:03\n00:11:22:33:44:04\n"
                           "00:11:22:33:44:05\n00:11:22:33:44:06\n";
    const std::vector<std::string> options{"--serial-list", list, "--serial-address", "0xFF00", "--serial-secret"};
    const auto first = s.Run(options);
    ASSERT_EQ(first.status, 0) << first.err << first.out;
    EXPECT_FALSE(Has(first.out, "00:11:22") || Has(first.out, "001122")) << "a secret value never printed";
    EXPECT_TRUE(Has(first.out, "\"serial\":\"line 2 sha256:")) << first.out;
    std::set<uint8_t> lastBytes;
    for (int unit = 0; unit < 4; ++unit)
        s.units.Inspect(unit, [&](const sim::Unit& u) {
            const auto& flash = u.Chip()->Flash();
            EXPECT_EQ(std::vector<uint8_t>(flash.begin() + kSerialAt, flash.begin() + kSerialAt + 5),
                      (std::vector<uint8_t>{0x00, 0x11, 0x22, 0x33, 0x44}));
            lastBytes.insert(flash[kSerialAt + 5]);
        });
    EXPECT_EQ(lastBytes, (std::set<uint8_t>{1, 2, 3, 4}));
    s.TakeChips();

    // A used line changed: refused, nothing sent.
    std::ofstream(list) << "# MAC addresses\n"
                           "00:11:22:33:44:01\n00:11:22:33:44:99\n00:11:22:33:44:03\n00:11:22:33:44:04\n"
                           "00:11:22:33:44:05\n00:11:22:33:44:06\n";
    const auto changed = s.Run(options);
    EXPECT_EQ(changed.status, 2) << changed.out;
    EXPECT_TRUE(Has(changed.err, "changed")) << changed.err;
    EXPECT_FALSE(Has(changed.out, R"("event":"end")"));

    // Six bytes that would run past the end of the chip's Flash.
    const std::string other = (s.dir.path() / "keys.txt").string();
    std::ofstream(other) << "AABBCCDDEEFF\n";
    const auto past = s.Run({"--serial-list", other, "--serial-address", "0xFFFC", "--serial-series", "KEYS"});
    EXPECT_EQ(past.status, 2) << past.out;
    EXPECT_TRUE(Has(past.err, "outside the chip's Flash")) << past.err;
    EXPECT_TRUE(s.TakeChips().empty());
}

}  // namespace
