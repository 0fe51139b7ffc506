// One real of 100 MB of digits, read as the text modes read it: the time per
// digit should be that of a short token's.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchTexts.h"
#include "engine/ConverterState.h"
#include "engine/text/TokenReader.h"

namespace {

using namespace engine;

constexpr size_t TokenLength = 100'000'000;

void ReadOneLongReal(benchmark::State& state, char digit) {
  const bench::TempText text(std::string(TokenLength, digit));
  auto& file = ConverterState.SampleTextFile;
  for (auto _ : state) {
    file.Assign(text.path());
    file.OpenForReading();
    benchmark::DoNotOptimize(ReadRealField());
    TakeIoError();  // 100 MB of nines lie beyond the largest double
    file.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TokenLength));
}

void BM_LongReal_Nines(benchmark::State& state) { ReadOneLongReal(state, '9'); }
BENCHMARK(BM_LongReal_Nines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LongReal_Zeros(benchmark::State& state) { ReadOneLongReal(state, '0'); }
BENCHMARK(BM_LongReal_Zeros)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
