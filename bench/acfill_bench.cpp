// The generator's fill over the 32 KiB buffer, next to memcpy of the same
// bytes: the data for every block costs one addition a word.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "random.h"

namespace {

void BM_ACFill(benchmark::State &state)
{
    std::vector<uint32_t> buffer(8192);
    ACSeed(12345u);
    ACSeed(buffer.data());
    for (auto _ : state) {
        ACFill(buffer.data(), 8192);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 32768);
}
BENCHMARK(BM_ACFill);

void BM_Memcpy32K(benchmark::State &state)
{
    std::vector<char> from(32768, 'x');
    std::vector<char> to(32768);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), 32768);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 32768);
}
BENCHMARK(BM_Memcpy32K);

} // namespace

BENCHMARK_MAIN();
