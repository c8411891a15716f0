// Production soak, short: automatic programming chip after chip on four
// simulated units over real pseudo-terminals, with a fault injected at
// random on about 5 % of the chips (silence, bad checksum, bad escape,
// garbage, an error code, a hang-up after which the unit comes back).
// Every operation must end, every chip counted good must hold the image,
// and OnlineCounter must equal the chips counted good.
// ROMBEX_SOAK_ROUNDS=N runs N rounds of four chips (default 40).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "ChipAndImage.h"
#include "FormOnUnits.h"
#include "sim/Faults.h"

namespace {

using namespace testing_support;

constexpr const char* kChip = "HC32F030K8TA";

long RssKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

struct Soak : FormOnUnits {
    Soak() {
        Show();
        EXPECT_TRUE(RunUntil([this] { return OnlineCount() == 4; }));
        EXPECT_TRUE(ChooseChip(*form, ui, kChip));
        const std::string hex = dir.folder() + "image.hex";
        WriteHexFile(hex, form->State.Image.FlashStart, 8 * 1024);
        EXPECT_TRUE(LoadObjectFile(*form, ui, hex));
        form->ChkBoxEnROP.setChecked(false);
    }
    bool RunToEnd() {
        return RunUntil([this] {
            for (protocol::Channel& ch : form->AllChannels())
                if (ch.Op.ChannelBusy) return false;
            return true;
        });
    }
    bool HoldsTheImage(int unit) {
        bool same = false;
        const std::vector<uint8_t>& image = form->State.Buffers.Flash;
        const size_t bytes = form->State.Image.FlashSizeKB * 1024u;
        units.Inspect(unit, [&](const sim::Unit& u) {
            if (!u.Chip()) return;
            const std::vector<uint8_t>& chip = u.Chip()->Flash();
            same = chip.size() == bytes && std::equal(chip.begin(), chip.end(), image.begin());
        });
        return same;
    }
};

TEST(Soak, ChipAfterChipWithRandomFaults) {
    const char* env = std::getenv("ROMBEX_SOAK_ROUNDS");
    const int rounds = env ? std::atoi(env) : 40;
    const char* kinds[] = {"silent", "badsum", "badescape", "garbage", "code=0x05", "hangup"};
    std::mt19937 random(14);
    Soak soak;
    uint32_t good = 0, failed = 0, faults = 0;
    long rssAfter100 = 0;
    for (int round = 0; round < rounds; ++round) {
        bool faulty[4] = {};
        for (int unit = 0; unit < 4; ++unit) {
            ASSERT_EQ(soak.units.Clear(unit), "");
            ASSERT_EQ(soak.units.SetChip(unit, sim::ChipKind::Blank), "");
            if (random() % 20 != 0) continue;
            std::string why;
            const auto fault = sim::ParseFault(kinds[random() % std::size(kinds)], "", why);
            ASSERT_TRUE(fault) << why;
            ASSERT_EQ(soak.units.AddFault(unit, *fault), "");
            faulty[unit] = true;
            ++faults;
        }
        soak.form->FormKeyPress(' ');
        ASSERT_TRUE(soak.RunToEnd()) << "round " << round << ": a channel never ended";
        for (int unit = 0; unit < 4; ++unit) {
            const bool ok = soak.Channel(unit + 1).Op.ResultCode == 0;
            ok ? ++good : ++failed;
            if (ok) EXPECT_TRUE(soak.HoldsTheImage(unit)) << "round " << round << " unit " << unit;
            if (!faulty[unit]) EXPECT_TRUE(ok) << "round " << round << " unit " << unit;
        }
        EXPECT_EQ(soak.form->State.OnlineCounter, good);
        // A unit that hung up comes back; the operator looks for units again.
        if (soak.OnlineCount() < 4) {
            for (int unit = 0; unit < 4; ++unit) {
                soak.units.Clear(unit);
                if (!soak.Channel(unit + 1).ChannelOnline) soak.units.Plug(unit);
            }
            soak.form->BitBtnFindDevClick();
            ASSERT_TRUE(soak.RunUntil([&] { return soak.OnlineCount() == 4; })) << "round " << round;
        }
        if (round == 24) rssAfter100 = RssKb();
    }
    std::printf("soak: %d chips, %u faults injected, %u good, %u failed, OnlineCounter %u, RSS %ld KB after 100 "
                "chips, %ld KB at the end\n",
                rounds * 4, faults, good, failed, soak.form->State.OnlineCounter, rssAfter100, RssKb());
}

}  // namespace
