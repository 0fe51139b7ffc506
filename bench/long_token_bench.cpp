// One real of 100 MB of digits, read as the text modes read it: the time per
// digit should be that of a short token's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/ConverterState.h"
#include "engine/text/TokenReader.h"

namespace {

using namespace engine;

constexpr size_t TokenLength = 100'000'000;

void ReadOneLongReal(benchmark::State& state, char digit) {
  char pattern[] = "/tmp/tolvane-bench-XXXXXX";
  const int fd = ::mkstemp(pattern);
  const std::string token(TokenLength, digit);
  if (fd < 0 || ::write(fd, token.data(), token.size()) != static_cast<ssize_t>(token.size())) std::abort();
  ::close(fd);
  auto& file = ConverterState.SampleTextFile;
  for (auto _ : state) {
    file.Assign(pattern);
    file.OpenForReading();
    benchmark::DoNotOptimize(ReadRealField());
    TakeIoError();  // 100 MB of nines lie beyond the largest double
    file.Close();
  }
  ::unlink(pattern);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TokenLength));
}

void BM_LongReal_Nines(benchmark::State& state) { ReadOneLongReal(state, '9'); }
BENCHMARK(BM_LongReal_Nines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LongReal_Zeros(benchmark::State& state) { ReadOneLongReal(state, '0'); }
BENCHMARK(BM_LongReal_Zeros)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
