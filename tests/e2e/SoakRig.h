#pragma once
// Production soak on four simulated units over real pseudo-terminals: the
// window's automatic programming, chip after chip, with a fault injected
// at random on some chips (silence, bad checksum, bad escape, garbage, an
// error code, a hang-up after which the unit comes back and the operator
// connects again). Each channel takes its next chip as soon as it is done,
// as operators do; a hang-up waits until every channel is idle, since
// connecting again restarts every channel. Shared by the short soak test
// and the long soak benchmark.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ChipAndImage.h"
#include "FormOnUnits.h"
#include "sim/Faults.h"

namespace testing_support {

inline long RssKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

inline constexpr const char* kSoakChip = "HC32F030K8TA";
inline constexpr const char* kSoakFaults[] = {"silent", "badsum", "badescape", "garbage", "code=0x05", "hangup"};
inline constexpr size_t kSoakFaultKinds = std::size(kSoakFaults);
inline constexpr size_t kSoakGarbage = 3;

struct SoakOptions {
    std::string chip = kSoakChip;
    int chipsPerChannel = 40;
    uint32_t seed = 14;
    int faultOneIn = 20;  // about 5 % of the chips
    size_t imageBytes = 8 * 1024;
    // Longer than any operation takes to end by reply or time-out: a
    // channel busy for longer has hung.
    std::chrono::milliseconds hangLimit{60000};
    int progressEvery = 0;  // chips; 0: no progress calls
    // The window's timer. Ticks only count time-outs down (and move the
    // gauges), so a shorter tick runs the same program with every time-out
    // shorter in proportion: a long soak spends less time on faulted chips.
    std::chrono::milliseconds tick{10};
};

struct SoakTally {
    uint32_t chips = 0;    // chips the channel took and ended
    uint32_t good = 0;     // ended OK on the window
    uint32_t failed = 0;   // ended NG on the window
    uint32_t simGood = 0;  // the unit's chip holds the image afterwards
    uint32_t faults[kSoakFaultKinds] = {};
    uint32_t passed[kSoakFaultKinds] = {};  // faulted chips that still ended OK
    uint32_t cleanFailed = 0;               // NG without a fault (must stay 0)
    uint32_t goodButWrong = 0;              // OK while the chip does not hold the image (must stay 0)
};

struct SoakResult {
    SoakTally channel[4];
    uint32_t onlineCounter = 0;
    uint32_t reconnects = 0;
    long rssAfter100 = 0;  // KB, after the first 100 chips
    // KB, once the information log holds as many lines as it keeps in
    // memory (its older lines go to the spill file from then on), and the
    // least and most seen at the progress calls after that.
    long rssLogFull = 0, rssLogFullMin = 0, rssLogFullMax = 0;
    uint32_t chipsAtLogFull = 0;
    size_t logKeepLines = 0;
    long rssEnd = 0;
    double seconds = 0;
    std::string hang;  // empty, or which channel never ended and in which state
    // The log's last lines when a chip without a fault ended NG (the first few).
    std::vector<std::string> cleanFailureLogs;
    std::string setupError;

    uint32_t Sum(uint32_t SoakTally::*field) const {
        uint32_t n = 0;
        for (const SoakTally& t : channel) n += t.*field;
        return n;
    }
    uint32_t Faults() const {
        uint32_t n = 0;
        for (const SoakTally& t : channel)
            for (uint32_t f : t.faults) n += f;
        return n;
    }
    uint32_t Passed(size_t kind) const {
        uint32_t n = 0;
        for (const SoakTally& t : channel) n += t.passed[kind];
        return n;
    }
    // Garbage ahead of a reply is line noise the window skips to the frame's
    // start: such a chip may well end OK. Every other fault ends the chip NG.
    uint32_t FaultsThatMustFailPassed() const {
        uint32_t n = 0;
        for (size_t k = 0; k < kSoakFaultKinds; ++k)
            if (k != kSoakGarbage) n += Passed(k);
        return n;
    }
    bool Sound() const {
        return hang.empty() && setupError.empty() && FaultsThatMustFailPassed() == 0 &&
               Sum(&SoakTally::cleanFailed) == 0 && Sum(&SoakTally::goodButWrong) == 0 &&
               onlineCounter == Sum(&SoakTally::good) && Sum(&SoakTally::good) == Sum(&SoakTally::simGood);
    }
};

class SoakRig : public FormOnUnits {
public:
    // Called every progressEvery chips with the chips ended so far.
    std::function<void(const SoakResult&, uint32_t chips)> progress;

    SoakResult Run(const SoakOptions& options) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point begin = Clock::now();
        SoakResult result;
        if (const std::string why = Setup(options); !why.empty()) {
            result.setupError = why;
            return result;
        }
        std::mt19937 random(options.seed);
        bool running[4] = {};
        int fault[4] = {-1, -1, -1, -1};
        Clock::time_point startedAt[4] = {};
        uint32_t ended = 0;
        uint32_t nextProgress = static_cast<uint32_t>(options.progressEvery);
        const auto busy = [this](int unit) { return Channel(unit + 1).Op.ChannelBusy; };
        // Channels keep taking chips until every one has had its share.
        const auto allDone = [&] {
            for (const SoakTally& t : result.channel)
                if (t.chips < static_cast<uint32_t>(options.chipsPerChannel)) return false;
            return true;
        };

        for (;;) {
            // A fresh chip, perhaps with a fault, in every unit that is idle,
            // online and not done; then the start key.
            bool anyStarted = false;
            for (int unit = 0; unit < 4; ++unit) {
                if (running[unit] || allDone() || !Channel(unit + 1).ChannelOnline) continue;
                units.Clear(unit);
                units.SetChip(unit, sim::ChipKind::Blank);
                fault[unit] = -1;
                if (random() % static_cast<uint32_t>(options.faultOneIn) == 0) {
                    const int kind = static_cast<int>(random() % kSoakFaultKinds);
                    std::string why;
                    const auto f = sim::ParseFault(kSoakFaults[kind], "", why);
                    if (!f || !units.AddFault(unit, *f).empty()) {
                        result.setupError = "fault " + std::string(kSoakFaults[kind]) + ": " + why;
                        return result;
                    }
                    fault[unit] = kind;
                }
                running[unit] = true;
                startedAt[unit] = Clock::now();
                anyStarted = true;
            }
            if (anyStarted) form->AutoSpdBtnClick();

            // Until some channel ends.
            bool anyRunning = false;
            for (bool r : running) anyRunning |= r;
            if (!anyRunning) break;
            const auto someEnded = [&] {
                for (int unit = 0; unit < 4; ++unit)
                    if (running[unit] && !busy(unit)) return true;
                return false;
            };
            // Bounded: a channel still busy hangLimit after its start has
            // hung, even while the others keep ending chips.
            const bool someoneEnded = Play(someEnded, options);
            for (int unit = 0; unit < 4; ++unit) {
                if (!running[unit] || !busy(unit) || Clock::now() - startedAt[unit] < options.hangLimit) continue;
                char text[96];
                std::snprintf(text, sizeof text, "channel %d busy for over %lld s in state %d", unit + 1,
                              static_cast<long long>(options.hangLimit.count() / 1000),
                              static_cast<int>(Channel(unit + 1).Op.ChannelState));
                result.hang = text;
                return Finish(result, begin);
            }
            if (!someoneEnded) continue;
            for (int unit = 0; unit < 4; ++unit) {
                if (!running[unit] || busy(unit)) continue;
                running[unit] = false;
                SoakTally& t = result.channel[unit];
                ++t.chips;
                ++ended;
                const bool ok = Channel(unit + 1).Op.ResultCode == 0;
                const bool holds = HoldsTheImage(unit, options.imageBytes);
                ok ? ++t.good : ++t.failed;
                t.simGood += holds ? 1 : 0;
                if (ok && !holds) ++t.goodButWrong;
                if (fault[unit] >= 0) {
                    ++t.faults[fault[unit]];
                    if (ok) ++t.passed[fault[unit]];
                } else if (!ok) {
                    ++t.cleanFailed;
                    if (result.cleanFailureLogs.size() < 5) result.cleanFailureLogs.push_back(LastLines(unit, 12));
                }
                if (ended == 100) result.rssAfter100 = RssKb();
                if (!result.rssLogFull && form->Controls.Log.InfoMemo.firstLine() > 0) {
                    result.rssLogFull = result.rssLogFullMin = result.rssLogFullMax = RssKb();
                    result.chipsAtLogFull = ended;
                }
                if (options.progressEvery > 0 && ended >= nextProgress) {
                    nextProgress += static_cast<uint32_t>(options.progressEvery);
                    result.onlineCounter = form->State.OnlineCounter;
                    result.rssEnd = RssKb();
                    if (result.rssLogFull) {
                        result.rssLogFullMin = std::min(result.rssLogFullMin, result.rssEnd);
                        result.rssLogFullMax = std::max(result.rssLogFullMax, result.rssEnd);
                    }
                    result.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
                    if (progress) progress(result, ended);
                }
            }
            if (const std::string why = ReconnectAfterHangup(running, options); !why.empty()) {
                result.hang = why;
                return Finish(result, begin);
            }
            result.reconnects = reconnects_;
        }
        return Finish(result, begin);
    }

private:
    uint32_t reconnects_ = 0;

    // The headless loop with the soak's tick: runs the posted events and
    // the timer until done() holds; false when hangLimit ran out.
    bool Play(const std::function<bool()>& done, const SoakOptions& options) {
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + options.hangLimit;
        auto nextTick = Clock::now() + options.tick;
        for (;;) {
            form->ProcessEvents();
            if (done()) return true;
            auto now = Clock::now();
            if (now >= nextTick) {
                form->Invoke([this] { form->Timer1Timer(); });
                nextTick += options.tick;
                if (nextTick <= now) nextTick = now + options.tick;
                if (done()) return true;
            }
            now = Clock::now();
            if (now >= until) return false;
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(nextTick, until) - now);
            form->Events().waitFor(std::max(wait, std::chrono::milliseconds(1)));
        }
    }

    std::string Setup(const SoakOptions& options) {
        Show();
        if (!RunUntil([this] { return OnlineCount() == 4; })) return "the units did not come online";
        if (!ChooseChip(*form, ui, options.chip)) return "cannot choose " + options.chip;
        const std::string hex = dir.folder() + "image.hex";
        WriteHexFile(hex, form->State.Image.FlashStart, options.imageBytes);
        if (!LoadObjectFile(*form, ui, hex)) return "cannot load the image";
        form->Controls.Chip.ChkBoxEnROP.setChecked(false);
        return {};
    }

    // A channel that lost its unit: once every channel is idle, the unit
    // comes back and the operator connects again.
    std::string ReconnectAfterHangup(const bool running[4], const SoakOptions& options) {
        if (OnlineCount() == 4) return {};
        for (int unit = 0; unit < 4; ++unit)
            if (running[unit]) return {};  // the others end first
        for (int unit = 0; unit < 4; ++unit) {
            units.Clear(unit);
            if (!Channel(unit + 1).ChannelOnline) units.Plug(unit);
        }
        ++reconnects_;
        form->BitBtnFindDevClick();
        if (!Play([&] { return OnlineCount() == 4; }, options))
            return "the units did not come back online after a hang-up (reconnect " + std::to_string(reconnects_) + ")";
        return {};
    }

    std::string LastLines(int unit, size_t count) const {
        const std::vector<std::string>& lines = form->Controls.Log.InfoMemo.lines();
        std::string text = "channel " + std::to_string(unit + 1) + ", the log's last lines:\n";
        for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
            text += "    " + lines[i] + "\n";
        return text;
    }

    bool HoldsTheImage(int unit, size_t imageBytes) {
        bool same = false;
        const std::vector<uint8_t>& image = form->State.Buffers.Flash;
        const size_t bytes = form->State.Image.FlashSizeKB * 1024u;
        units.Inspect(unit, [&](const sim::Unit& u) {
            if (!u.Chip() || image.size() < bytes || imageBytes > bytes) return;
            const std::vector<uint8_t>& chip = u.Chip()->Flash();
            same = chip.size() == bytes && std::equal(chip.begin(), chip.end(), image.begin());
        });
        return same;
    }

    SoakResult& Finish(SoakResult& result, std::chrono::steady_clock::time_point begin) {
        result.onlineCounter = form->State.OnlineCounter;
        result.rssEnd = RssKb();
        result.reconnects = reconnects_;
        result.logKeepLines = form->Controls.Log.InfoMemo.keepLines();
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        return result;
    }
};

}  // namespace testing_support
