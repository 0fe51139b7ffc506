// The number readers on ConverterState.SampleTextFile over a temporary file:
// the time per token, with the file's buffer refilled as in a real run.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchTexts.h"
#include "engine/ConverterState.h"
#include "engine/text/TokenReader.h"

namespace {

using namespace engine;

void OpenText(const std::string& path) {
  auto& file = ConverterState.SampleTextFile;
  file.Assign(path);
  file.OpenForReading();
}

// `tokens_per_line` reads, then the line skip, line after line; at the end of
// the file it starts over.
template <typename Read>
void ReadTokens(benchmark::State& state, const std::string& line, int tokens_per_line, Read read) {
  std::string all;
  for (int i = 0; i < 200000; ++i) all += line;
  const bench::TempText text(all);
  OpenText(text.path());
  int64_t tokens = 0;
  for (auto _ : state) {
    for (int i = 0; i < tokens_per_line; ++i) benchmark::DoNotOptimize(read());
    SkipToNextLine();
    tokens += tokens_per_line;
    if (AtEndOfText()) OpenText(text.path());
  }
  if (TakeIoError() != 0) state.SkipWithError("a token did not convert");
  ConverterState.SampleTextFile.Close();
  state.SetItemsProcessed(tokens);
}

void BM_IntegerTokens(benchmark::State& state) {
  ReadTokens(state, "-12345\t678\r\n", 2, ReadIntegerField);
}
BENCHMARK(BM_IntegerTokens);

void BM_RealTokens_Values(benchmark::State& state) {
  ReadTokens(state, "-12345\t678\r\n", 2, ReadRealField);
}
BENCHMARK(BM_RealTokens_Values);

// The lines "wav to ascii" writes: a 23-character time field, then two values.
void BM_RealTokens_WrittenLines(benchmark::State& state) {
  ReadTokens(state, " 2.26757369614512E-0005\t-12345\t678\r\n", 3, ReadRealField);
}
BENCHMARK(BM_RealTokens_WrittenLines);

// The written lines as the frame loop reads them with the first column set
// aside: the time checked, not computed, then two values in either mode.
void BM_WrittenLines_FirstColumnSkipped_Integer(benchmark::State& state) {
  ReadTokens(state, " 2.26757369614512E-0005\t-12345\t678\r\n", 1, [] {
    SkipFirstColumnField();
    return ReadIntegerField() + ReadIntegerField();
  });
}
BENCHMARK(BM_WrittenLines_FirstColumnSkipped_Integer);

void BM_WrittenLines_FirstColumnSkipped_Float(benchmark::State& state) {
  ReadTokens(state, " 2.26757369614512E-0005\t-12345\t678\r\n", 1, [] {
    SkipFirstColumnField();
    return RoundRealToInt32(ReadRealField()) + RoundRealToInt32(ReadRealField());
  });
}
BENCHMARK(BM_WrittenLines_FirstColumnSkipped_Float);

void BM_RealTokensAsSamples(benchmark::State& state) {
  ReadTokens(state, "-12345.5\t678.25\r\n", 2, [] { return RoundRealToInt32(ReadRealField()); });
}
BENCHMARK(BM_RealTokensAsSamples);

}  // namespace
