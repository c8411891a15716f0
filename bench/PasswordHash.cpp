// The engineer password's hash at the cost a station uses (about 0.2 s is
// the aim: long enough to slow guessing, short enough for an unlock) and at
// the tests' cost.
#include <benchmark/benchmark.h>

#include "crypto/PasswordHash.h"

namespace {

void BM_HashAtStationCost(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(crypto::HashPassword("engineer", crypto::kPasswordCost));
}
BENCHMARK(BM_HashAtStationCost)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_VerifyAtStationCost(benchmark::State& s) {
    const std::string stored = crypto::HashPassword("engineer", crypto::kPasswordCost);
    for (auto _ : s) benchmark::DoNotOptimize(crypto::VerifyPassword("engineer", stored));
}
BENCHMARK(BM_VerifyAtStationCost)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HashAtTestCost(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(crypto::HashPassword("engineer", crypto::kTestCost));
}
BENCHMARK(BM_HashAtTestCost)->Unit(benchmark::kMillisecond);

}  // namespace
