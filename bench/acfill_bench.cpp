// The generator's fill over the 32 KiB buffer in the form this host uses,
// next to the plain loop of one word per step over the same buffer.
#include <benchmark/benchmark.h>

#include <vector>

#include "random.h"

namespace {

template <void (*Fill)(uint32_t *, uint32_t)>
void BM_Fill(benchmark::State &state)
{
    std::vector<uint32_t> buffer(8192);
    ACSeed(12345u);
    ACSeed(buffer.data());
    for (auto _ : state) {
        Fill(buffer.data(), 8192);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 32768);
}
BENCHMARK(BM_Fill<ACFill>)->Name("ACFill");
BENCHMARK(BM_Fill<ACFillStepwise>)->Name("ACFillStepwise");

} // namespace

BENCHMARK_MAIN();
