// Production soak, short: automatic programming chip after chip on four
// simulated units over real pseudo-terminals, with a fault injected at
// random on about 5 % of the chips (silence, bad checksum, bad escape,
// garbage, an error code, a hang-up after which the unit comes back).
// Every operation must end, every chip counted good must hold the image,
// and OnlineCounter must equal the chips counted good. The long run is
// bench_soak. ROMBEX_SOAK_CHIPS=N runs N chips a channel (default 40).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "SoakRig.h"

namespace {

using namespace testing_support;

TEST(Soak, ChipAfterChipWithRandomFaults) {
    SoakOptions options;
    if (const char* env = std::getenv("ROMBEX_SOAK_CHIPS")) options.chipsPerChannel = std::atoi(env);
    SoakRig rig;
    const SoakResult r = rig.Run(options);
    ASSERT_EQ(r.setupError, "");
    ASSERT_EQ(r.hang, "");
    for (int unit = 0; unit < 4; ++unit) {
        const SoakTally& t = r.channel[unit];
        SCOPED_TRACE("unit " + std::to_string(unit));
        EXPECT_GE(t.chips, static_cast<uint32_t>(options.chipsPerChannel));
        EXPECT_EQ(t.good + t.failed, t.chips);
        EXPECT_EQ(t.cleanFailed, 0u);
        EXPECT_EQ(t.goodButWrong, 0u);
        EXPECT_EQ(t.simGood, t.good);
    }
    EXPECT_EQ(r.onlineCounter, r.Sum(&SoakTally::good));
    EXPECT_TRUE(r.cleanFailureLogs.empty()) << "a chip without a fault ended NG on " << r.cleanFailureLogs.front();
    for (size_t k = 0; k < kSoakFaultKinds; ++k)
        if (k != kSoakGarbage) {
            EXPECT_EQ(r.Passed(k), 0u) << kSoakFaults[k] << " chips ended OK";
        }
    EXPECT_GT(r.Faults(), 0u);  // the seed gives faults within the default run
    std::printf(
        "soak: %u chips, %u faults injected, %u good, %u failed, OnlineCounter %u, %u reconnects, RSS %ld KB "
        "after 100 chips, %ld KB at the end, %.1f s\n",
        r.Sum(&SoakTally::chips), r.Faults(), r.Sum(&SoakTally::good), r.Sum(&SoakTally::failed), r.onlineCounter,
        r.reconnects, r.rssAfter100, r.rssEnd, r.seconds);
}

}  // namespace
