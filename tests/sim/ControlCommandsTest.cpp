// The control channel's replies, command by command.
#include <gtest/gtest.h>

#include "sim/ControlCommands.h"
#include "sim/Simulator.h"

namespace {

// Feeds control lines one at a time to a two-unit simulator through ExecuteControl and compares
// each reply text. The steps form one script whose order matters: each command sees the chips,
// identities and faults the earlier ones left. The script covers ignored blank and comment lines,
// chip insertion and removal, identity changes, fault setting and clearing, unplugging, status of
// one or all units, and usage and unknown-command errors. Quit is checked on its own because it
// also sets the reply's quit flag.
TEST(ControlCommands, RepliesInOrder) {
    sim::SimulatorOptions options;
    options.units = 2;
    sim::Simulator simulator(options);
    // Started before the steps, so each status line can show the unit's port path.
    simulator.Start();
    const std::string port0 = simulator.PortPath(0).string();
    const std::string port1 = simulator.PortPath(1).string();
    // Unit 1 starts plugged with a blank chip, so the first insert is refused. The 45-character
    // model is refused because the space and V2.13 make the identity 51 characters, over 50. The
    // fault filter 0x93:5 is reported as 0x93:0x05. After clear 1, unplug and plug, status all
    // shows unit 1 with no faults but with its new identity and chip kind.
    const struct {
        std::string line;
        std::string reply;
    } steps[] = {
        {"", ""},
        {"# a comment", ""},
        {"status 1",
         "ok unit=1 plugged=yes port=" + port1 +
             " identity=\"Rombex200ZOZ V2.14\" chip=blank download=none good=0 failed=0 frames=0 faults=none"},
        {"insert 1", "error: unit 1 already has a chip"},
        {"remove all", "ok"},
        {"remove 0", "error: unit 0 has no chip"},
        {"chip 0 full", "error: unit 0 has no chip"},
        {"insert 0 protected", "ok"},
        {"insert 1", "ok"},
        {"chip 1 wprotected", "ok"},
        {"chip 1 shiny", "error: unknown chip kind 'shiny' (blank, full, protected, wprotected)"},
        {"version 1 V2.13", "ok"},
        {"model 1 Rombex 100 ZOZ", "ok"},
        {"model 1 " + std::string(45, 'M'), "error: the identity text must be printable and at most 50 characters"},
        {"fault 1 code=0x2C 0x93:5", "ok"},
        {"fault 1 delay=20", "ok"},
        {"fault 1 loud",
         "error: unknown fault 'loud' (silent, badsum, badescape, code=0xNN, garbage, delay=MS, "
         "hangup, flood)"},
        {"status 1", "ok unit=1 plugged=yes port=" + port1 +
                         " identity=\"Rombex 100 ZOZ V2.13\" chip=wprotected download=none good=0 failed=0 frames=0 "
                         "faults=code=0x2C 0x93:0x05,delay=20"},
        {"clear 1", "ok"},
        {"start 1", "error: the unit has no complete download"},
        {"unplug 1", "ok"},
        {"plug 1", "ok"},
        {"plug 1", "error: unit 1 is already plugged in"},
        {"status 2", "error: no unit '2' (units are 0 to 1)"},
        {"status all", "ok unit=0 plugged=yes port=" + port0 +
                           " identity=\"Rombex200ZOZ V2.14\" chip=protected download=none good=0 failed=0 frames=0 "
                           "faults=none; unit=1 plugged=yes port=" +
                           port1 +
                           " identity=\"Rombex 100 ZOZ V2.13\" chip=wprotected download=none good=0 failed=0 frames=0 "
                           "faults=none"},
        {"status all 1", "error: usage: status U"},
        {"insert", "error: usage: insert U ..."},
        {"jump 1", "error: unknown command 'jump' (try help)"},
        {"help", "ok commands: insert remove chip start version model fault clear unplug plug status help quit"},
    };
    // Each line goes into its failure message, so a mismatch names its step.
    for (const auto& s : steps) EXPECT_EQ(sim::ExecuteControl(simulator, s.line).text, s.reply) << s.line;
    const sim::ControlReply quit = sim::ExecuteControl(simulator, "quit");
    EXPECT_EQ(quit.text, "ok");
    EXPECT_TRUE(quit.quit);
}

}  // namespace
