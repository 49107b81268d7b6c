// Google Benchmark of the numeric core: one net present value and one tir
// for a typical set and for the worst case (every rate of the first stage).
#include <benchmark/benchmark.h>

#include "numeric/finance.h"

namespace num = quirova::num;

static void BM_FormulaVan30Years(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(num::formulaVan(12000, 900, 0.02, 0, 0.05, 30));
}
BENCHMARK(BM_FormulaVan30Years);

static void BM_TirTypical(benchmark::State& state) {
  const std::vector<double> inv{15000, 4000, 1200}, costes{50, 100, 0}, vidas{40, 15, 10};
  for (auto _ : state) benchmark::DoNotOptimize(num::tir(inv, 2600, 0.02, costes, vidas));
}
BENCHMARK(BM_TirTypical);

// Still profitable at every rate: all 2000 rates, each over the whole life.
static void BM_TirWorstCase(benchmark::State& state) {
  const std::vector<double> inv{0}, costes{0}, vidas{static_cast<double>(state.range(0))};
  for (auto _ : state) benchmark::DoNotOptimize(num::tir(inv, 100, 0, costes, vidas));
}
BENCHMARK(BM_TirWorstCase)->Arg(100)->Arg(num::kMaxTerminosAnuales)->Unit(benchmark::kMillisecond);
