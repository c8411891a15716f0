// Production soak: the window's automatic programming, chip after chip, on
// four simulated units over real pseudo-terminals through the real serial
// ports, with a fault on about one chip in twenty (silence, bad checksum,
// bad escape, garbage, an error code, a hang-up after which the unit comes
// back and the operator connects again). Prints a progress line with the
// resident memory every --progress chips, then the figures:
//   - no hang: every channel ends every operation by a reply or a time-out
//     within --hang-limit seconds, else the channel and its state;
//   - OK/NG counts and OnlineCounter against the chips the units hold
//     programmed with the image;
//   - RSS after the first 100 chips against the end (goal: within 5 %).
//
//   bench_soak [--chip NAME] [--chips N] [--seed S] [--fault-one-in N] [--progress N] [--image-kb K] [--hang-limit S]
//   [--tick-ms T]
//     --chip NAME    the chip type (default HC32F030K8TA, 64 KB)
//     --chips N      chips per channel (default 10000)
//     --seed S       the fault draw (default 14)
//     --fault-one-in N  a fault on one chip in N (default 20)
//     --progress N   a progress line every N chips (default 1000)
//     --image-kb K   the image's size (default 8)
//     --hang-limit S seconds a channel may stay busy (default 60)
//     --tick-ms T    the window's timer (default 10); the ticks count the
//                    time-outs down, so every time-out takes T/10 of its
//                    time: faulted chips end sooner, nothing else changes;
//                    but on a starved machine a short tick also times out
//                    chips without a fault (seen at 1 ms: a verify read
//                    waited past 300 ms), so read such NGs with the log
//                    lines printed for them
// Exit status 0 when everything held, 1 otherwise, 2 for bad options.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "e2e/SoakRig.h"
#include "kit/IntText.h"

namespace {

using namespace testing_support;

bool ParseOptions(int argc, char** argv, SoakOptions& options) {
    options.chipsPerChannel = 10000;
    options.progressEvery = 1000;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--chip" && i + 1 < argc) {
            options.chip = argv[++i];
            continue;
        }
        const auto value = i + 1 < argc ? kit::TryStrToInt(argv[i + 1]) : std::nullopt;
        if (!value || *value <= 0) {
            std::fprintf(stderr, "bench_soak: %s needs a positive number\n", name.c_str());
            return false;
        }
        ++i;
        if (name == "--chips") {
            options.chipsPerChannel = *value;
        } else if (name == "--seed") {
            options.seed = static_cast<uint32_t>(*value);
        } else if (name == "--fault-one-in") {
            options.faultOneIn = *value;
        } else if (name == "--progress") {
            options.progressEvery = *value;
        } else if (name == "--image-kb" && *value <= 64) {
            options.imageBytes = static_cast<size_t>(*value) * 1024;
        } else if (name == "--tick-ms" && *value <= 10) {
            options.tick = std::chrono::milliseconds(*value);
        } else if (name == "--hang-limit") {
            options.hangLimit = std::chrono::seconds(*value);
        } else {
            std::fprintf(stderr, "bench_soak: unknown option or value out of range: %s\n", name.c_str());
            return false;
        }
    }
    return true;
}

const char* Verdict(bool ok) { return ok ? "yes" : "NO"; }

}  // namespace

int main(int argc, char** argv) {
    SoakOptions options;
    if (!ParseOptions(argc, argv, options)) return 2;
    std::printf("soak: 4 channels x %d chips, %s, %zu KB image, a fault on 1 chip in %d, seed %u, %lld ms tick\n",
                options.chipsPerChannel, options.chip.c_str(), options.imageBytes / 1024, options.faultOneIn,
                options.seed, static_cast<long long>(options.tick.count()));
    std::fflush(stdout);

    SoakRig rig;
    rig.progress = [](const SoakResult& r, uint32_t chips) {
        std::printf("%7u chips  %6.0f s  %5.1f chips/s  good %u  NG %u  faults %u  reconnects %u  RSS %ld KB\n", chips,
                    r.seconds, chips / r.seconds, r.Sum(&SoakTally::good), r.Sum(&SoakTally::failed), r.Faults(),
                    r.reconnects, r.rssEnd);
        std::fflush(stdout);
    };
    const SoakResult r = rig.Run(options);
    if (!r.setupError.empty()) {
        std::fprintf(stderr, "bench_soak: %s\n", r.setupError.c_str());
        return 1;
    }

    const uint32_t chips = r.Sum(&SoakTally::chips);
    std::printf("\nchips ended: %u in %.0f s (%.2f chips/s, %.0f ms a chip a channel)\n", chips, r.seconds,
                chips / r.seconds, 4000 * r.seconds / chips);
    for (int unit = 0; unit < 4; ++unit) {
        const SoakTally& t = r.channel[unit];
        std::printf("channel %d: %u chips, OK %u, NG %u, unit holds the image %u; faults", unit + 1, t.chips, t.good,
                    t.failed, t.simGood);
        for (size_t k = 0; k < kSoakFaultKinds; ++k) std::printf(" %s %u", kSoakFaults[k], t.faults[k]);
        std::printf("\n");
    }
    std::printf("faults injected: %u (%.2f %%), reconnects after a hang-up: %u\n", r.Faults(),
                chips ? 100.0 * r.Faults() / chips : 0.0, r.reconnects);
    const bool noHang = r.hang.empty();
    std::printf("no hang: %s%s%s\n", Verdict(noHang), noHang ? "" : " - ", r.hang.c_str());
    const uint32_t good = r.Sum(&SoakTally::good), simGood = r.Sum(&SoakTally::simGood);
    std::printf("OK %u = chips the units hold programmed %u: %s\n", good, simGood, Verdict(good == simGood));
    std::printf("OnlineCounter %u = OK %u: %s\n", r.onlineCounter, good, Verdict(r.onlineCounter == good));
    std::printf("faulted chips that still ended OK:");
    for (size_t k = 0; k < kSoakFaultKinds; ++k) std::printf(" %s %u", kSoakFaults[k], r.Passed(k));
    std::printf(" (only garbage may: the window skips noise ahead of a frame): %s\n",
                Verdict(r.FaultsThatMustFailPassed() == 0));
    std::printf("clean chips that ended NG: %u, OK without the image: %u: %s\n", r.Sum(&SoakTally::cleanFailed),
                r.Sum(&SoakTally::goodButWrong),
                Verdict(r.Sum(&SoakTally::cleanFailed) == 0 && r.Sum(&SoakTally::goodButWrong) == 0));
    for (const std::string& text : r.cleanFailureLogs)
        std::printf("a chip without a fault ended NG on %s", text.c_str());
    const double growth = r.rssAfter100 ? 100.0 * (r.rssEnd - r.rssAfter100) / r.rssAfter100 : 0.0;
    const bool flat = r.rssAfter100 && growth <= 5.0;
    std::printf("RSS after 100 chips %ld KB, at the end %ld KB: %+.2f %% (goal within 5 %%): %s\n", r.rssAfter100,
                r.rssEnd, growth, Verdict(flat));
    if (r.rssLogFull) {
        const double sinceFull = 100.0 * (r.rssEnd - r.rssLogFull) / r.rssLogFull;
        std::printf(
            "RSS once the log held its %zu lines in memory (chip %u) %ld KB, at the end %ld KB: %+.2f %%; "
            "from then on %ld..%ld KB at the progress lines\n",
            r.logKeepLines, r.chipsAtLogFull, r.rssLogFull, r.rssEnd, sinceFull, r.rssLogFullMin, r.rssLogFullMax);
    }
    return r.Sound() && flat ? 0 : 1;
}
